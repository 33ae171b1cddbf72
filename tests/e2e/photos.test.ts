// A morning's photos sorted on the real program: twelve photos taken in
// October and March, chosen as a folder through the chooser's seam, given to
// pupils and skills on the sorting screen; data.sqlite then holds results in
// the months of the photos' dates with 827-pixel pictures. A damaged file and
// a photo of another school year are shown as such in their place, and the
// photos already imported are recognised when the folder is chosen again.
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { jpegBytes, jpegSize, withExifDate } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, pressUntil, quote, typeText } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';

let app: RunningApp | null = null;
let db: ProgramDatabase | null = null;
afterEach(async () => {
  await app?.stop();
  await db?.close();
  app = null;
  db = null;
});

const PUPILS = ['Adam', 'Léa', 'Noé', 'Zoé'];
const OCTOBER = ['IMG_1001.JPG', 'IMG_1002.JPG', 'IMG_1003.JPG', 'IMG_1004.jpg', 'IMG_1005.jpg', 'IMG_1006.jpeg'];
const MARCH = ['IMG_2001.JPG', 'IMG_2002.JPG', 'IMG_2003.JPG', 'IMG_2004.jpg', 'IMG_2005.jpg', 'IMG_2006.jpeg'];

const count = (a: RunningApp, selector: string) => a.browser.execute((s: string) => document.querySelectorAll(s).length, selector);
const card = (name: string) => `.photo-card[data-name=${JSON.stringify(name)}]`;

/** The header of the skill tree's row that reads `title`. */
const treeRow = (a: RunningApp, title: string) =>
  a.browser.$(`//div[contains(@class,'photo-skill-tree')]//div[contains(@class,'q-tree__node-header')][.//div[normalize-space(.)=${quote(title)}]]`);

/** Selects the photos `names`, the skill `skill` (in the filtered tree) and exactly the pupils `pupils`, then "Valider". */
async function sort(a: RunningApp, names: string[], skill: string, pupils: string[], comment = ''): Promise<void> {
  for (const name of names) {
    await waitFor(async () => (await count(a, `${card(name)} img`)) === 1, `the thumbnail of ${name}`);
    await click(a, `${card(name)} .photo-frame`);
  }
  await waitFor(async () => (await count(a, '.photo-card.photo-selected')) === names.length, `${names.length} photos chosen`);
  // A second click on the selected skill would take its selection off.
  const isSelected = async () => ((await treeRow(a, skill).getAttribute('class')) ?? '').includes('q-tree__node--selected');
  if (!(await isSelected())) {
    const row = treeRow(a, skill);
    await row.waitForClickable({ timeout: 20000 });
    await row.click();
    await waitFor(isSelected, `${skill} selected`);
  }
  for (const pupil of PUPILS) {
    const box = a.browser.$(`//div[contains(@class,'photo-pupils')]//div[contains(@class,'q-checkbox')][.//div[normalize-space(.)=${quote(pupil)}]]`);
    const wanted = pupils.includes(pupil);
    if (((await box.getAttribute('aria-checked')) === 'true') !== wanted) {
      await box.click();
      await waitFor(async () => ((await box.getAttribute('aria-checked')) === 'true') === wanted, `${pupil} ticked: ${wanted}`);
    }
  }
  if (comment) {
    const field = a.browser.$('.photo-comment textarea');
    await field.click();
    await typeText(a, comment);
    await waitFor(async () => (await field.getValue()) === comment, 'the comment typed');
  }
  await pressUntil(
    a,
    'Valider',
    async () => {
      for (const name of names) if ((await count(a, card(name))) > 0) return false;
      return true;
    },
    `${names.join(', ')} sorted`,
  );
}

it('sorts twelve photos of October and March to pupils and skills, with the months of their dates', async () => {
  const home = await preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('Les Grands', 2025, SMALL_MODEL);
    for (const name of PUPILS) await database.createStudent(classroom, name);
  });
  const photos = join(home, 'DCIM');
  mkdirSync(join(photos, '100APPLE'), { recursive: true });
  // Sizes differ a little, so that no two photos give the same picture.
  OCTOBER.forEach((name, i) => writeFileSync(join(photos, name), withExifDate(jpegBytes(1600 + 8 * i, 1200), `2025:10:${String(6 + i).padStart(2, '0')} 09:30:00`)));
  MARCH.forEach((name, i) => writeFileSync(join(photos, '100APPLE', name), withExifDate(jpegBytes(1200 + 8 * i, 1600), `2026:03:${String(10 + i).padStart(2, '0')} 14:05:00`)));
  // Beside them, what a copied phone folder also holds.
  writeFileSync(join(photos, 'Ancienne.JPG'), withExifDate(jpegBytes(800, 600), '2024:10:03 10:00:00'));
  writeFileSync(join(photos, 'Cassée.jpg'), jpegBytes(800, 600).subarray(0, 700));
  writeFileSync(join(photos, 'notes.txt'), 'liste des sorties');

  app = await startApp({ TAMAREL_DIALOG_ANSWER: photos }, home);
  const a = app;
  await a.browser.setWindowSize(1366, 768);
  db = await openProgramDatabase(a);
  const database = db;

  await shown(a, '.import-photos');
  await pressUntil(a, 'Importer des photos', async () => (await count(a, '.photo-sort')) > 0, 'the sorting screen');
  await pressUntil(a, 'Choisir un dossier', async () => (await count(a, '.photo-card')) === 14, 'the photos listed');
  await waitFor(async () => (await count(a, '.photo-thumbnail')) === 13 && (await count(a, '.photo-problem')) === 1, 'the thumbnails');

  // Each photo with its date and school month; the damaged one and the old one said so in their place.
  expect(await texts(a, `${card('IMG_1001.JPG')} .photo-date`)).toEqual(['06/10/2025 09:30 · Octobre']);
  expect(await texts(a, `${card('IMG_2003.JPG')} .photo-date`)).toEqual(['12/03/2026 14:05 · Mars']);
  expect(await texts(a, `${card('Ancienne.JPG')} .photo-date`)).toEqual(['03/10/2024 10:00 · Octobre']);
  expect(await texts(a, `${card('Ancienne.JPG')} .photo-outside`)).toEqual(["hors de l'année scolaire"]);
  expect(await count(a, '.photo-outside')).toBe(1);
  expect(await texts(a, `${card('Cassée.jpg')} .photo-problem-text`)).toEqual([
    'Impossible de lire cette image : le fichier est endommagé ou incomplet.',
  ]);
  expect(await texts(a, '.photo-note')).toEqual(['1 fichier ignoré : ce n’est pas une photo JPEG ou PNG.']);
  expect(await count(a, '.photo-known')).toBe(0);

  // The filter finds "Écouter" without its accent.
  const filter = a.browser.$('.photo-skill-filter input');
  await filter.click();
  await typeText(a, 'ecout');
  await waitFor(async () => (await texts(a, '.photo-skill-tree .q-tree__node--child .q-tree__node-header-content')).join() === 'Écouter', 'the filtered tree');
  await click(a, `${card('IMG_1001.JPG')} .photo-frame`);
  await shot(a, 'photos-sorting-1366x768.png');
  await click(a, `${card('IMG_1001.JPG')} .photo-frame`);
  await a.browser.$('.photo-skill-filter input').click();
  await a.browser.keys(['Control', 'a']);
  await a.browser.keys(['Delete']);
  // The tree stays open as the filter left it.
  await waitFor(async () => (await treeRow(a, 'Parler').isDisplayed()) && (await treeRow(a, 'Écouter').isDisplayed()), 'the whole tree');

  // One photo of a group activity for three pupils, with a comment.
  await sort(a, ['IMG_1001.JPG'], 'Parler', ['Adam', 'Léa', 'Zoé'], 'Sortie au parc');
  await sort(a, ['IMG_2001.JPG'], 'Parler', ['Noé']);
  await sort(a, ['IMG_1002.JPG'], 'Écouter', ['Adam']);
  await sort(a, ['IMG_1003.JPG'], 'Écouter', ['Léa']);
  await sort(a, ['IMG_2002.JPG'], 'Écouter', ['Zoé']);
  await sort(a, ['IMG_2003.JPG'], 'Écouter', ['Noé']);
  // Two more for Adam, who has "Parler" validated with a picture: he keeps his result, and the photos leave.
  await sort(a, ['IMG_1004.jpg', 'IMG_2004.jpg'], 'Parler', ['Adam']);
  // "Ignorer" drops one.
  await pressUntil(a, 'Ignorer', async () => (await count(a, card('Cassée.jpg'))) === 0, 'the damaged file dropped', `//div[contains(@class,'photo-card')][@data-name='Cassée.jpg']`);
  expect((await texts(a, '.photo-card .photo-name')).sort()).toEqual(['Ancienne.JPG', 'IMG_1005.jpg', 'IMG_1006.jpeg', 'IMG_2005.jpg', 'IMG_2006.jpeg']);

  const rows = await database.select<{ name: string; title: string; data: string }>(
    `SELECT student.name, student_skill.title, student_skill.data FROM student_skill JOIN student ON student.id = student_skill.student
      WHERE student_skill.depth = 2 ORDER BY student.name, student_skill.title`,
  );
  const results = Object.fromEntries(rows.map((row) => [`${row.name} ${row.title}`, JSON.parse(row.data) as Record<string, unknown>]));
  const months = Object.fromEntries(Object.entries(results).map(([key, r]) => [key, r.valid === true ? r.obtainingMonth : null]));
  expect(months).toEqual({
    'Adam Parler': 'Octobre',
    'Léa Parler': 'Octobre',
    'Zoé Parler': 'Octobre',
    'Noé Parler': 'Mars',
    'Adam Écouter': 'Octobre',
    'Léa Écouter': 'Octobre',
    'Zoé Écouter': 'Mars',
    'Noé Écouter': 'Mars',
  });
  // The group photo: three results, one picture, the comment typed.
  const group = ['Adam Parler', 'Léa Parler', 'Zoé Parler'].map((key) => results[key]);
  expect(new Set(group.map((r) => r.picture)).size).toBe(1);
  expect(group.map((r) => r.comment)).toEqual(['Sortie au parc', 'Sortie au parc', 'Sortie au parc']);
  expect(results['Noé Parler'].comment).toBe('');
  // Six photos imported, each 827 pixels wide whatever its orientation.
  const pictures = readdirSync(join(a.configDir, 'pictures'));
  expect(pictures).toHaveLength(6);
  expect(new Set(Object.values(results).map((r) => r.picture))).toEqual(new Set(pictures.map((name) => `pictures/${name}`)));
  for (const name of pictures) expect(jpegSize(join(a.configDir, 'pictures', name)).width).toBe(827);

  // Chosen again, the photos already imported are marked so.
  await pressUntil(a, 'Choisir un dossier', async () => (await count(a, '.photo-card')) === 14, 'the folder chosen again');
  await waitFor(async () => (await count(a, '.photo-thumbnail')) === 13, 'the thumbnails again');
  const known = await a.browser.execute(() =>
    [...document.querySelectorAll('.photo-card')].filter((c) => c.querySelector('.photo-known')).map((c) => c.getAttribute('data-name')).sort(),
  );
  expect(known).toEqual(['IMG_1001.JPG', 'IMG_1002.JPG', 'IMG_1003.JPG', 'IMG_2001.JPG', 'IMG_2002.JPG', 'IMG_2003.JPG']);
  await shot(a, 'photos-known-1366x768.png');
});

it('takes several files from the chooser at once', async () => {
  const home = await preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('Les Grands', 2025, SMALL_MODEL);
    await database.createStudent(classroom, 'Léa');
  });
  const chosen = ['Dessin de Léa.JPG', 'Collage.png.jpg'].map((name) => join(home, name));
  for (const path of chosen) writeFileSync(path, withExifDate(jpegBytes(400, 300), '2025:11:20 10:00:00'));
  // The seam answers a chooser of several files with one path a line.
  app = await startApp({ TAMAREL_DIALOG_ANSWER: chosen.join('\n') }, home);
  const a = app;
  await shown(a, '.import-photos');
  await pressUntil(a, 'Importer des photos', async () => (await count(a, '.photo-sort')) > 0, 'the sorting screen');
  await pressUntil(a, 'Choisir des photos', async () => (await count(a, '.photo-thumbnail')) === 2, 'the two photos');
  expect((await texts(a, '.photo-card .photo-date')).sort()).toEqual(['20/11/2025 10:00 · Novembre', '20/11/2025 10:00 · Novembre']);
  expect((await texts(a, '.photo-card .photo-name')).sort()).toEqual(['Collage.png.jpg', 'Dessin de Léa.JPG']);
});
