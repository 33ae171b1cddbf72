// The class at a glance, on the real program: a 25-pupil "Grande section"
// class opens on its grid; three clicks validate three pupils in the current
// school month (read back from data.sqlite), the column reads "3/25", "Qui ne
// l'a pas encore ?" lists the 22 others and "Valider pour la sélection"
// validates exactly them, and the column reads "25/25". Screenshots at
// 1366 × 768, and at 1920 × 1080 when the screen is that large.
import { afterEach, expect, it } from 'vitest';
import { models } from '@ui/data/models';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, clickUntil } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';

let app: RunningApp | null = null;
let db: ProgramDatabase | null = null;
afterEach(async () => {
  await app?.stop();
  await db?.close();
  app = null;
  db = null;
});

// Given out of order, Éloïse and Émile with their accents.
const PUPILS = [
  'Zoé', 'Victor', 'Tom', 'Sacha', 'Rose', 'Raphaël', 'Paul', 'Noé', 'Nathan', 'Mila', 'Manon', 'Lucas', 'Louise',
  'Léo', 'Léa', 'Jules', 'Jade', 'Inès', 'Hugo', 'Gabriel', 'Éloïse', 'Émile', 'Chloé', 'Arthur', 'Adam',
];
// The first three in French order: "Émile" and "Éloïse" among the E's, not after "Zoé".
const FIRST_THREE = ['Adam', 'Arthur', 'Chloé'];
const CALENDAR_MONTHS = ['Janvier', 'Février', 'Mars', 'Avril', 'Mai', 'Juin', 'Juillet', 'Août', 'Septembre', 'Octobre', 'Novembre', 'Décembre'];

const cell = (row: number, column: number) => `.class-grid td[data-row="${row}"][data-column="${column}"]`;
const firstCount = async (a: RunningApp) => (await texts(a, '.class-grid .grid-skill-count'))[0];

async function lookAt(a: RunningApp, width: number, height: number, name: string): Promise<void> {
  await a.browser.setWindowSize(width, height);
  await waitFor(async () => (await a.browser.execute(() => window.innerWidth)) <= width, `the window at ${width}`);
  // The grid's toolbar just under the window's header.
  await a.browser.execute(() => {
    const top = document.querySelector('.class-grid')?.getBoundingClientRect().top ?? 0;
    window.scrollBy(0, top - 60);
  });
  await shot(a, name);
}

it('validates three pupils by three clicks, lists the 22 others and validates them for the selection', async () => {
  const home = await preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const classroomId = await database.createClassroom('GS – Les Hérissons', 2025, models['Grande section']);
    for (const name of PUPILS) await database.createStudent(classroomId, name);
  });
  app = await startApp({}, home);
  const a = app;
  await a.browser.setWindowSize(1366, 768);
  const database = await openProgramDatabase(a);
  db = database;

  await shown(a, '.class-grid .grid-cell');
  expect((await texts(a, '.class-grid .grid-pupil-name')).slice(0, 6)).toEqual([...FIRST_THREE, 'Éloïse', 'Émile', 'Gabriel']);
  const skill = await a.browser.$('.class-grid th.grid-skill').getAttribute('title');
  const [column] = await database.select<{ id: string }>('SELECT id FROM classroom_skill WHERE title = ?1 AND depth = 2', [skill]);
  expect(column, String(skill)).toBeDefined();
  expect(await firstCount(a)).toBe('0/25');
  const month = CALENDAR_MONTHS[new Date().getMonth()];
  expect((await texts(a, '.class-grid .grid-month')).join()).toContain(month);

  for (const row of [0, 1, 2]) {
    await clickUntil(a, cell(row, 0), async () => (await texts(a, cell(row, 0))).join() !== '', `the cell of row ${row}`);
  }
  await waitFor(async () => (await firstCount(a)) === '3/25', 'the column at 3/25');
  const stored = async () =>
    (
      await database.select<{ name: string; data: string }>(
        'SELECT student.name, student_skill.data FROM student_skill JOIN student ON student.id = student_skill.student WHERE student_skill.id = ?1',
        [column.id],
      )
    ).map((r) => ({ name: r.name, ...(JSON.parse(r.data) as { valid: boolean; obtainingMonth: string }) }));
  await waitFor(async () => (await stored()).filter((r) => r.valid).length === 3, 'three results in data.sqlite');
  const validated = (await stored()).filter((r) => r.valid);
  expect(validated.map((r) => r.name).sort()).toEqual(FIRST_THREE);
  for (const r of validated) expect(r.obtainingMonth, r.name).toBe(month);
  await lookAt(a, 1366, 768, 'class-grid-1366x768.png');

  // A filled cell opens its result over the grid, which stays as it was.
  await clickUntil(a, cell(0, 0), () => a.browser.$('.grid-card-dialog').isExisting(), 'the result of Adam');
  await waitFor(async () => (await texts(a, '.grid-card-dialog .skill-form-title')).join() === skill, 'the skill in the result');
  await shot(a, 'class-grid-card-1366x768.png');
  await clickUntil(a, '.grid-card-dialog .dialog-close', async () => !(await a.browser.$('.grid-card-dialog').isExisting()), 'the result closed');
  expect(await firstCount(a)).toBe('3/25');

  // The column chosen by its title; the 22 others listed.
  await click(a, '.class-grid th.grid-skill');
  await clickUntil(a, '.class-grid .grid-missing', () => a.browser.$('.grid-missing-panel').isExisting(), 'the list of pupils without it');
  await waitFor(async () => (await texts(a, '.grid-missing-pupil')).length === 22, 'the 22 others');
  expect(await texts(a, '.grid-missing-count')).toEqual(['22 élèves']);
  const listed = await texts(a, '.grid-missing-pupil');
  expect(listed.filter((name) => FIRST_THREE.includes(name))).toEqual([]);
  await shot(a, 'class-grid-missing-1366x768.png');

  await clickUntil(a, '.grid-valid-selection', () => a.browser.$('.valid-group-skill-dialog').isExisting(), 'the group validation');
  // The button's text is drawn in capitals.
  await waitFor(async () => (await texts(a, '.toggle-students-choice')).join().toLowerCase().includes('22 élèves sélectionnés'), 'the 22 chosen');
  await waitFor(async () => (await texts(a, '.already-count')).join() === '3 élèves ont déjà cette compétence validée', 'the three told apart');
  await waitFor(
    () => a.browser.execute(() => document.querySelector('.valid-group-skill-dialog')?.closest('[class*="-enter-active"]') === null),
    'the group validation in place',
  );
  await shot(a, 'class-grid-group-1366x768.png');
  await clickUntil(a, '.group-valid', async () => !(await a.browser.$('.valid-group-skill-dialog').isExisting()), 'the group validated');
  await waitFor(async () => (await firstCount(a)) === '25/25', 'the column at 25/25');
  await waitFor(async () => (await stored()).every((r) => r.valid && r.obtainingMonth === month), 'all 25 in data.sqlite');
  await waitFor(async () => (await texts(a, '.grid-missing-none')).join() === 'Tous les élèves ont cette compétence.', 'nobody left');

  const screen = await a.browser.execute(() => [window.screen.width, window.screen.height]);
  if (screen[0] >= 1920 && screen[1] >= 1080) await lookAt(a, 1920, 1080, 'class-grid-1920x1080.png');
});
