// The pupils follow their class into the next school year in the real
// program: "Passer à l'année suivante" on a 2025-2026 class of three makes
// its 2026-2027 class, and each pupil's page there shows his 2025-2026
// results under "Années précédentes".
import { mkdirSync } from 'node:fs';
import { afterEach, expect, it } from 'vitest';
import { writeJpeg } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { clickUntil, openPupil } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';

let app: RunningApp | null = null;
let db: ProgramDatabase | null = null;
afterEach(async () => {
  await app?.stop();
  await db?.close();
  app = null;
  db = null;
});

// Each pupil's result of 2025-2026: skill, month, comment.
const RESULTS: Record<string, [string, string, string]> = {
  'Léa Martin': ['Parler', 'Octobre', 'Raconte sa journée'],
  'Hugo Bernard': ['Écouter', 'Janvier', 'Attentif en regroupement'],
  'Inès Petit': ['Parler', 'Mars', ''],
};

it('moves a class of three to 2026-2027; each pupil finds his 2025-2026 results under "Années précédentes"', async () => {
  const home = await preparedHome(async ({ Database, DataFolder }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('PS – Les Loups', 2025, SMALL_MODEL);
    mkdirSync(DataFolder.getFilePath('pictures'), { recursive: true });
    writeJpeg(DataFolder.getFilePath('pictures/lea-parle.jpg'), 640, 480);
    for (const [name, [skill, month, comment]] of Object.entries(RESULTS)) {
      const pupil = await database.createStudent(classroom, name);
      const tree = await database.getStudentSkillsTree(pupil);
      const node = tree[0].skills![0].skills!.find((s) => s.title === skill)!;
      const picture = name === 'Léa Martin' ? 'pictures/lea-parle.jpg' : '';
      await database.updateStudentSkillOptions(pupil, node.id, { valid: true, obtainingMonth: month, comment, picture });
    }
    const [lea] = (await database.getStudents(classroom)).filter((s) => s.name === 'Léa Martin');
    await database.updateStudentEvaluation(lea.id, '<div>Une belle première année.</div>');
  });
  app = await startApp({}, home);
  const a = app;
  await a.browser.setWindowSize(1280, 1000);
  const database = await openProgramDatabase(a);
  db = database;
  const pageTitle = async () => (await texts(a, '.classroom-name')).join();
  await waitFor(async () => (await pageTitle()) === 'PS – Les Loups', 'the class of 2025-2026');

  const dialogOpen = async () => (await a.browser.$('.next-year-dialog .student-choice').isExisting()) && a.browser.$('.next-year-dialog').isDisplayed();
  // Below the grid, the statistics and the tree, out of the window's view at first.
  await a.browser.$('.classroom-page .next-year').scrollIntoView({ block: 'center' });
  await clickUntil(a, '.classroom-page .next-year', dialogOpen, 'the next-year dialog');
  expect(await texts(a, '.next-year-dialog .next-year')).toEqual(['Année scolaire 2026-2027']);
  expect(await a.browser.$('.next-year-name input').getValue()).toBe('MS – Les Loups');
  expect((await texts(a, '.next-year-model'))[0]).toContain('Moyenne section');
  expect(await texts(a, '.next-year-dialog .student-choice-name')).toEqual(['Hugo Bernard', 'Inès Petit', 'Léa Martin']);
  expect(await a.browser.$$('.next-year-dialog .student-choice .q-checkbox__inner--truthy').length).toBe(3);
  await shot(a, 'cycle-next-year-dialog.png');

  expect(await a.browser.execute(() => document.querySelector('.next-year-submit .block')?.textContent)).toBe("Passer à l'année suivante");
  await clickUntil(a, '.next-year-submit', async () => (await pageTitle()) === 'MS – Les Loups', 'the class of 2026-2027 open');
  expect(await database.select('SELECT name, startYear, archived FROM classroom ORDER BY startYear')).toEqual([
    { name: 'PS – Les Loups', startYear: 2025, archived: 1 },
    { name: 'MS – Les Loups', startYear: 2026, archived: 0 },
  ]);
  // Three new rows, one per child, nothing recorded on them yet.
  expect(
    await database.select(
      `SELECT now.name, now.child = before.id AS same FROM student now JOIN classroom c ON c.id = now.classroom
        JOIN student before ON before.child = now.child AND before.id <> now.id
        WHERE c.startYear = 2026 ORDER BY now.name`,
    ),
  ).toEqual(Object.keys(RESULTS).sort().map((name) => ({ name, same: 1 })));

  for (const [name, [skill, month, comment]] of Object.entries(RESULTS)) {
    await openPupil(a, name);
    await waitFor(async () => (await texts(a, '.earlier-year-heading')).join() === '2025-2026 – PS – Les Loups', `the earlier year of ${name}`);
    expect(await texts(a, '.earlier-years-heading')).toEqual(['Années précédentes']);
    expect(await texts(a, '.earlier-domain-title')).toEqual(['Langage']);
    expect(await texts(a, '.earlier-skill-title')).toEqual([skill]);
    expect(await texts(a, '.earlier-skill-month')).toEqual([month]);
    expect(await texts(a, '.earlier-skill-comment')).toEqual(comment === '' ? [] : [comment]);
    // This year's tree starts empty: nothing validated.
    expect(await a.browser.$$('.student-tree .skill-valid-mark').length).toBe(0);
  }

  // Léa's photo of that year is drawn, and her assessment of that year shown.
  await openPupil(a, 'Léa Martin');
  await shown(a, '.earlier-skill-picture img');
  await waitFor(
    () => a.browser.execute(() => (document.querySelector('.earlier-skill-picture img') as HTMLImageElement | null)?.naturalWidth === 640),
    'the photo of 2025-2026 drawn',
  );
  expect(await texts(a, '.earlier-year-assessment')).toEqual(['Une belle première année.']);
  await a.browser.$('.earlier-years').scrollIntoView({ block: 'start' });
  await shot(a, 'cycle-earlier-years.png');
});
