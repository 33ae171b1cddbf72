// A teacher's year on the pupil page of the real program, by the labels on
// the screen: a skill evaluated with its month, comment and photograph, the
// same skill for the next pupil, the assessment text, a quick skill for the
// whole class, a group validation, and a pupil deleted. The database file and
// the pictures folder are read after each step.
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { jpegSize, writeJpeg } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { currentSchoolMonth } from '@ui/state/resultMonth';
import { startApp, waitFor, type RunningApp } from './support/app';
import { choose, click, clickUntil, openPupil, quote, typeText } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';

let app: RunningApp | null = null;
let db: ProgramDatabase | null = null;
afterEach(async () => {
  await app?.stop();
  await db?.close();
  app = null;
  db = null;
});

const PUPILS = ['Adam', 'Léa', 'Zoé'];

/** The header of the tree row that reads `title`. */
const treeRow = (a: RunningApp, title: string) =>
  a.browser.$(`//div[contains(@class,'q-tree__node-header')][.//span[normalize-space(.)=${quote(title)}]]`);

async function openRows(a: RunningApp, ...titles: string[]): Promise<void> {
  for (const title of titles) {
    const arrow = treeRow(a, title).$('.q-tree__arrow');
    await arrow.waitForClickable({ timeout: 20000 });
    await arrow.click();
  }
}

async function selectRow(a: RunningApp, title: string): Promise<void> {
  const row = treeRow(a, title);
  await row.waitForClickable({ timeout: 20000 });
  await row.click();
}

/** How many elements match `selector`, counted in the page: an element that vanishes meanwhile is no error. */
const count = (a: RunningApp, selector: string) => a.browser.execute((s: string) => document.querySelectorAll(s).length, selector);

it('evaluates a skill with a photo, keeps it selected for the next pupil, and works on the whole class', async () => {
  let classroomId = '';
  const home = await preparedHome(async ({ Database }) => {
    const database = await Database.get();
    classroomId = await database.createClassroom('Les Grands', 2026, SMALL_MODEL);
    for (const name of PUPILS) await database.createStudent(classroomId, name);
  });
  const photos = join(home, 'Photos');
  mkdirSync(photos);
  const photo = join(photos, 'Dessin de Léa.JPG');
  writeJpeg(photo, 4000, 3000);

  app = await startApp({ TAMAREL_DIALOG_ANSWER: photo }, home);
  const a = app;
  const database = await openProgramDatabase(a);
  db = database;
  const ids = Object.fromEntries(
    (await database.select<{ id: string; name: string }>('SELECT id, name FROM student')).map((r) => [r.name, r.id]),
  );
  const [parler] = await database.select<{ id: string }>("SELECT id FROM classroom_skill WHERE title = 'Parler'");
  const result = async (pupil: string, skill = parler.id) =>
    JSON.parse(
      (await database.select<{ data: string }>('SELECT data FROM student_skill WHERE student = ?1 AND id = ?2', [ids[pupil], skill]))[0].data,
    ) as { comment: string; obtainingMonth: string; valid: boolean; picture: string };

  // Léa: "Parler" in "Mars" with a comment, validated.
  await openPupil(a, 'Léa');
  await openRows(a, 'Langage', 'Oral');
  await selectRow(a, 'Parler');
  await shown(a, '.skill-form-card');
  // The running school month is offered, so "Valider" is never held back by an empty month.
  expect(await texts(a, '.result-month .q-field__native')).toEqual([currentSchoolMonth()]);
  expect(await a.browser.$('.skill-valid').isEnabled()).toBe(true);
  await choose(a, '.result-month', 'Mars');
  await waitFor(async () => (await result('Léa')).obtainingMonth === 'Mars', 'the month stored');
  expect((await result('Léa')).valid).toBe(false);
  await click(a, '.result-comment textarea');
  await typeText(a, 'Très bien');
  await click(a, '.skill-valid');
  await waitFor(async () => (await result('Léa')).valid, 'the skill validated');
  expect(await result('Léa')).toMatchObject({ obtainingMonth: 'Mars', comment: 'Très bien', valid: true });
  await shown(a, '.skill-cancel');
  await waitFor(async () => (await texts(a, '.side-menu-item')).includes('Léa\n1'), 'the chip of Léa');
  expect(await texts(a, '.side-menu-item')).toEqual(['Adam', 'Léa\n1', 'Zoé']);

  // Her photo, 4000 × 3000, named with "JPG" in capitals.
  await click(a, '.picture-loader-add');
  await waitFor(async () => (await result('Léa')).picture !== '', 'the picture stored');
  const picture = (await result('Léa')).picture;
  expect(picture).toMatch(/^pictures\/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.JPG$/);
  expect(readdirSync(join(a.configDir, 'pictures'))).toEqual([picture.slice('pictures/'.length)]);
  expect(jpegSize(join(a.configDir, picture))).toEqual({ width: 827, height: 620 });
  await waitFor(
    () => a.browser.execute(() => (document.querySelector('.picture-loader-image img') as HTMLImageElement | null)?.naturalWidth === 827),
    'the picture shown',
  );

  // Twenty characters typed at once: every keystroke is a save, the last one wins.
  await click(a, '.result-comment textarea');
  await a.browser.keys('End');
  await typeText(a, ' et 20 caractères !!');
  await waitFor(async () => (await result('Léa')).comment === 'Très bien et 20 caractères !!', 'the whole comment stored');
  await a.browser.$('.evaluation-heading').scrollIntoView();
  await a.browser.$('.skill-form-card').scrollIntoView();
  await shot(a, 'pupil-result-with-picture.png');

  // Zoé, the next pupil, reached by Alt+→: the same skill selected, with her
  // own empty result; the month chosen last for Léa is offered, not stored.
  await a.browser.$('.student-title').click();
  await a.browser.keys(['Alt', 'ArrowRight']);
  await waitFor(async () => (await texts(a, '.student-name')).join() === 'Zoé', 'the page of Zoé');
  await waitFor(async () => (await texts(a, '.skill-form-title')).join() === 'Parler', 'the card of Zoé');
  expect(await texts(a, '.q-tree__node--selected .skill-node')).toEqual(['Parler']);
  await waitFor(async () => (await a.browser.$('.result-comment textarea').getValue()) === '', 'her empty comment');
  expect(await texts(a, '.result-month .q-field__native')).toEqual(['Mars']);
  expect(await result('Zoé')).toMatchObject({ obtainingMonth: '', valid: false });
  expect(await a.browser.$('.picture-loader-add').isExisting()).toBe(true);

  // Her assessment text, typed and made bold; the toolbar says what each button does.
  const editor = a.browser.$('.student-evaluation .q-editor__content');
  await editor.scrollIntoView();
  await editor.click();
  await typeText(a, 'Bonne année');
  await a.browser.keys('Enter');
  await typeText(a, 'Parle volontiers');
  const evaluation = async () =>
    (await database.select<{ evaluation: string }>('SELECT evaluation FROM student WHERE id = ?1', [ids['Zoé']]))[0].evaluation;
  await waitFor(async () => (await evaluation()).endsWith('volontiers</div>'), 'the assessment stored');
  // The new line is a div paragraph.
  expect(await evaluation()).toBe('Bonne année<div>Parle volontiers</div>');
  const tips: string[] = [];
  for (const b of await a.browser.$$('.student-evaluation .q-editor__toolbar .q-btn')) {
    await b.moveTo();
    await waitFor(async () => (await count(a, '.q-tooltip')) === 1, 'a tooltip');
    tips.push((await texts(a, '.q-tooltip'))[0]);
    await a.browser.$('.evaluation-heading').moveTo();
    await waitFor(async () => (await count(a, '.q-tooltip')) === 0, 'the tooltip gone');
  }
  expect(tips).toEqual([
    'Aligner à gauche',
    'Aligner au centre',
    'Aligner à droite',
    'Justifier',
    'Gras',
    'Italique',
    'Souligné',
    'Barré',
    'Annuler',
    'Refaire',
  ]);
  await a.browser.keys(['Shift', 'Home']);
  await a.browser.$$('.student-evaluation .q-editor__toolbar .q-btn')[4].click();
  await waitFor(async () => (await evaluation()).includes('<b>'), 'the bold line stored');
  expect(await evaluation()).toBe('Bonne année<div><b>Parle volontiers</b></div>');
  // The web view's own shortcut, the toolbar's tooltip naming none.
  await a.browser.keys(['Control', 'i']);
  await waitFor(async () => (await evaluation()).includes('<i>'), 'the italic line stored');
  await a.browser.$$('.student-evaluation .q-editor__toolbar .q-btn')[4].moveTo();
  await shot(a, 'pupil-assessment-toolbar.png');

  // Back to Léa: the tree is read again, with its gauges.
  await openPupil(a, 'Léa');
  await waitFor(async () => (await count(a, '.progress-gauge')) === 2, 'the gauges');
  await a.browser.execute(() => window.scrollTo(0, 0));
  await shot(a, 'pupil-page-gauges.png');

  // The whole class: a quick skill validated in "Mars" for every pupil.
  await (await a.browser.$$('.student-breadcrumbs .q-breadcrumbs__el'))[1].click();
  await shown(a, '.classroom-page .add-quick-skill');
  await click(a, '.classroom-page .add-quick-skill');
  await shown(a, '.quick-add-skill-dialog');
  await choose(a, '.quick-domain', 'Langage');
  await choose(a, '.quick-main-skill', 'Oral');
  await waitFor(
    () => a.browser.execute(() => (document.activeElement as HTMLInputElement | null)?.closest('.quick-skill-name') !== null),
    'the name focused',
  );
  await typeText(a, 'Chanter');
  await click(a, '.quick-valid-now');
  await choose(a, '.quick-add-skill-dialog .result-month', 'Mars');
  await shot(a, 'quick-skill-dialog.png');
  await click(a, '.quick-add');
  await waitFor(async () => (await texts(a, '.q-notification')).some((t) => t.includes('La compétence a été ajoutée à toute la classe')), 'the confirmation');
  const [chanter] = await database.select<{ id: string }>("SELECT id FROM classroom_skill WHERE title = 'Chanter'");
  for (const name of PUPILS) expect(await result(name, chanter.id), name).toMatchObject({ obtainingMonth: 'Mars', valid: true });
  await waitFor(async () => (await texts(a, '.side-menu-item')).join('|') === 'Adam\n1|Léa\n2|Zoé\n1', 'the chips');

  // A group validation of "Écouter" after "Aucun", Adam ticked and "Inverse": Léa and Zoé only.
  await click(a, '.classroom-page .valid-group-skill');
  await shown(a, '.valid-group-skill-dialog');
  await choose(a, '.group-domain', 'Langage');
  await choose(a, '.group-main-skill', 'Oral');
  await choose(a, '.group-skill', 'Écouter');
  await click(a, '.toggle-students-choice');
  await click(a, '.choose-none');
  await click(a, `//div[contains(@class,'student-choice')][normalize-space(.)='Adam']`);
  await click(a, '.choose-inverse');
  // The button's text is drawn in capitals.
  await waitFor(async () => (await texts(a, '.toggle-students-choice')).join().toLowerCase().includes('2 élèves sélectionnés'), 'two chosen');
  await choose(a, '.valid-group-skill-dialog .result-month', 'Avril');
  await shot(a, 'group-validation-dialog.png');
  await click(a, '.group-valid');
  await waitFor(async () => (await texts(a, '.q-notification')).some((t) => t.includes('La compétence a été validée pour 2 élèves.')), 'the confirmation');
  const [ecouter] = await database.select<{ id: string }>("SELECT id FROM classroom_skill WHERE title = 'Écouter'");
  expect((await result('Adam', ecouter.id)).valid).toBe(false);
  for (const name of ['Léa', 'Zoé']) expect(await result(name, ecouter.id), name).toMatchObject({ obtainingMonth: 'Avril', valid: true });

  // Zoé deleted: back on the classroom page, without her; her pictures would stay.
  await openPupil(a, 'Zoé');
  // Apart from the everyday buttons, at the end of the page.
  await a.browser.$('.delete-student').scrollIntoView({ block: 'center' });
  await shot(a, 'pupil-page-end.png');
  // The button sits at the page's foot, where the confirmations of the steps
  // above show for a few seconds: a click lost there is made again.
  await clickUntil(
    a,
    '.delete-student',
    async () => (await a.browser.$('.confirm-dialog').isExisting()) && a.browser.$('.confirm-dialog').isDisplayed(),
    'the confirmation dialog',
  );
  expect(await texts(a, '.confirm-content')).toEqual(["Supprimer l'élève « Zoé » ?"]);
  await click(a, '.confirm-valid');
  await waitFor(async () => (await a.browser.execute(() => location.pathname)) === '/' + classroomId, 'the classroom page');
  await waitFor(async () => (await texts(a, '.side-menu-item')).length === 2, 'the pupil list without Zoé');
  expect(await database.select('SELECT name FROM student ORDER BY name')).toEqual([{ name: 'Adam' }, { name: 'Léa' }]);
  expect(existsSync(join(a.configDir, picture))).toBe(true);
}, 480_000);
