// A pupil leaves for another school with his file: in one data folder
// "Exporter le carnet de l'élève" writes Léa's file (her two school years,
// her photos), and in a second data folder "Importer un élève" brings her
// into a classroom, her earlier years under "Années précédentes" with their
// photos drawn. A damaged file then changes nothing there.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, expect, it } from 'vitest';
import { writeJpeg } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, clickUntil, openPupil } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';

let app: RunningApp | null = null;
let db: ProgramDatabase | null = null;
const removeAfter: string[] = [];
afterEach(async () => {
  await app?.stop();
  await db?.close();
  app = null;
  db = null;
});
afterAll(() => {
  for (const path of removeAfter) rmSync(path, { recursive: true, force: true });
});

const notifications = (a: RunningApp) => texts(a, '.q-notification__message');

/** A skill node of the small model's first domain and main skill, by its title. */
async function recordResult(
  database: Awaited<ReturnType<typeof import('@ui/data/Database').Database.get>>,
  pupil: string,
  skill: string,
  month: string,
  picture = '',
): Promise<void> {
  const tree = await database.getStudentSkillsTree(pupil);
  const node = tree[0].skills![0].skills!.find((s) => s.title === skill)!;
  await database.updateStudentSkillOptions(pupil, node.id, { skillId: node.id, valid: true, obtainingMonth: month, comment: `${skill} en ${month}`, picture });
}

it('exports Léa’s two years from one data folder and imports her into a class of another, her earlier years and photos there; a damaged file changes nothing', async () => {
  // The first school: Léa in "PS" of 2024-2025 with a photo, then in "MS" of 2025-2026.
  const first = await preparedHome(async ({ Database, DataFolder }) => {
    const database = await Database.get();
    const ps = await database.createClassroom('PS – Les Loups', 2024, SMALL_MODEL);
    mkdirSync(DataFolder.getFilePath('pictures'), { recursive: true });
    writeJpeg(DataFolder.getFilePath('pictures/lea-parle.jpg'), 640, 480);
    writeJpeg(DataFolder.getFilePath('pictures/hugo.jpg'), 320, 240);
    const lea = await database.createStudent(ps, 'Léa Martin');
    const hugo = await database.createStudent(ps, 'Hugo Bernard');
    await recordResult(database, lea, 'Parler', 'Octobre', 'pictures/lea-parle.jpg');
    await recordResult(database, hugo, 'Parler', 'Mars', 'pictures/hugo.jpg');
    await database.updateStudentEvaluation(lea, '<div>Une belle première année.</div>');
    const ms = await database.moveToNextYear(ps, { name: 'MS – Les Loups', model: SMALL_MODEL, students: [lea, hugo] });
    const [leaMs] = (await database.getStudents(ms)).filter((s) => s.name === 'Léa Martin');
    await recordResult(database, leaMs.id, 'Écouter', 'Janvier');
  });
  const out = mkdtempSync(join(tmpdir(), 'tamarel-pupil-file-'));
  removeAfter.push(first, out);
  const file = join(out, 'Léa Martin - carnet 2024-2026.tamarel-eleve');

  app = await startApp({ TAMAREL_DIALOG_ANSWER: file }, first);
  let a = app;
  await waitFor(async () => (await texts(a, '.classroom-name')).join() === 'MS – Les Loups', 'the class of 2025-2026');
  await openPupil(a, 'Léa Martin');
  await clickUntil(a, '.export-pupil-file', async () => existsSync(file), 'the pupil’s file written');
  await waitFor(async () => (await notifications(a)).includes('Le carnet de Léa Martin a été exporté.'), 'the export confirmed');
  await shot(a, 'pupil-file-exported.png');
  await app.stop();
  app = null;
  // Her file holds her photo, not Hugo's.
  const bytes = readFileSync(file);
  expect(bytes.includes('pictures/lea-parle.jpg')).toBe(true);
  expect(bytes.includes('pictures/hugo.jpg')).toBe(false);

  // The second school: a class of 2026-2027 with a pupil of its own.
  const second = await preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const gs = await database.createClassroom('GS – Les Hiboux', 2026, SMALL_MODEL);
    await database.createStudent(gs, 'Zoé Durand');
  });
  removeAfter.push(second);
  app = await startApp({ TAMAREL_DIALOG_ANSWER: file }, second);
  a = app;
  db = await openProgramDatabase(a);
  const database = db;
  await waitFor(async () => (await texts(a, '.classroom-name')).join() === 'GS – Les Hiboux', 'the class of 2026-2027');
  // Clicked once: a second import would bring her in twice.
  await click(a, '.import-pupil');
  await waitFor(() => a.browser.$(`//a[contains(@class,'side-menu-item')][.//div[normalize-space(text())='Léa Martin']]`).isExisting(), 'Léa in the side menu');
  await waitFor(
    async () => (await notifications(a)).includes("L'élève « Léa Martin » a été importé dans la classe « GS – Les Hiboux »."),
    'the import confirmed',
  );
  await shot(a, 'pupil-file-imported.png');
  expect(readdirSync(join(a.configDir, 'pictures'))).toEqual(['lea-parle.jpg']);
  expect(
    await database.select('SELECT name, startYear, archived FROM classroom ORDER BY startYear'),
  ).toEqual([
    { name: 'PS – Les Loups', startYear: 2024, archived: 1 },
    { name: 'MS – Les Loups', startYear: 2025, archived: 1 },
    { name: 'GS – Les Hiboux', startYear: 2026, archived: 0 },
  ]);

  await openPupil(a, 'Léa Martin');
  await waitFor(
    async () => (await texts(a, '.earlier-year-heading')).join('|') === '2024-2025 – PS – Les Loups|2025-2026 – MS – Les Loups',
    'her two earlier years',
  );
  expect(await texts(a, '.earlier-years-heading')).toEqual(['Années précédentes']);
  expect(await texts(a, '.earlier-skill-title')).toEqual(['Parler', 'Écouter']);
  expect(await texts(a, '.earlier-skill-month')).toEqual(['Octobre', 'Janvier']);
  expect(await texts(a, '.earlier-year-assessment')).toEqual(['Une belle première année.']);
  await shown(a, '.earlier-skill-picture img');
  await waitFor(
    () => a.browser.execute(() => (document.querySelector('.earlier-skill-picture img') as HTMLImageElement | null)?.naturalWidth === 640),
    'her photo of 2024-2025 drawn',
  );
  // This year's tree starts empty.
  expect(await a.browser.$$('.student-tree .skill-valid-mark').length).toBe(0);
  await a.browser.$('.earlier-years').scrollIntoView({ block: 'start' });
  await shot(a, 'pupil-file-earlier-years.png');

  // The same chooser answer, now a file cut short: refused in words, nothing written.
  const counts = () => database.select('SELECT (SELECT COUNT(*) FROM classroom) AS c, (SELECT COUNT(*) FROM student) AS s, (SELECT COUNT(*) FROM student_skill) AS k');
  const before = await counts();
  writeFileSync(file, bytes.subarray(0, Math.floor(bytes.length / 2)));
  await click(a, `//a[contains(@class,'q-breadcrumbs__el')][contains(., 'GS – Les Hiboux')]`);
  await shown(a, '.import-pupil');
  await click(a, '.import-pupil');
  await waitFor(async () => (await notifications(a)).includes("Le carnet de l'élève est incomplet ou endommagé."), 'the damaged file refused');
  await shot(a, 'pupil-file-damaged.png');
  expect(await counts()).toEqual(before);
  expect(readdirSync(join(a.configDir, 'pictures'))).toEqual(['lea-parle.jpg']);
  expect(readdirSync(a.configDir).filter((name) => name.startsWith('.tamarel-'))).toEqual([]);
});
