// The end-of-maternelle summary on the pupil page of the real program, at
// 1366 × 768: a grande section pupil whose time and space skills are all
// validated sees "réussit souvent" suggested there, changes one row's level
// with a click, types a "points forts" text, and finds both again once the
// program is started anew.
import { afterEach, expect, it } from 'vitest';
import { models } from '@ui/data/models';
import { validateTimeAndSpace } from '../fixtures/synthesisPupil';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, openPupil, openSettings, showTab, typeText } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';

let app: RunningApp | null = null;
let db: ProgramDatabase | null = null;
afterEach(async () => {
  await app?.stop();
  await db?.close();
  app = null;
  db = null;
});

/** The row's cells, as the marks they show: C the teacher's choice, S the suggestion, '' none. */
const rowMarks = (a: RunningApp, row: string) =>
  a.browser.execute(
    (id: string) =>
      [...document.querySelectorAll(`.synthesis-row[data-row="${id}"] .synthesis-level`)].map((cell) =>
        cell.classList.contains('synthesis-chosen') ? 'C' : cell.classList.contains('synthesis-suggested') ? 'S' : '',
      ),
    row,
  );

async function waitMarks(a: RunningApp, row: string, expected: string[]): Promise<void> {
  await waitFor(async () => JSON.stringify(await rowMarks(a, row)) === JSON.stringify(expected), `the marks ${expected.join('|')} on ${row}`);
}

it('suggests levels from the results, keeps the teacher’s choice and text over a restart', async () => {
  let pupil = '';
  const home = await preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('GS – Les Hérissons', 2026, models['Grande section']);
    pupil = await database.createStudent(classroom, 'Léa Martin');
    await database.createStudent(classroom, 'Noé Petit');
    await validateTimeAndSpace(database, pupil);
  });

  app = await startApp({}, home);
  await app.browser.setWindowSize(1366, 768);
  await openPupil(app, 'Léa Martin');
  await shown(app, '.synthesis-table');
  // Every domain names the columns, the pupil's first name in them.
  expect(await texts(app, '.synthesis-domain[data-domain="language"] .synthesis-domain-heads th')).toEqual([
    'Mobiliser le langage dans toutes ses dimensions',
    'Léa ne réussit pas encore',
    'Léa est en voie de réussite',
    'Léa réussit souvent',
    'Points forts et besoins à prendre en compte',
  ]);
  expect(await texts(app, '.synthesis-domain-heads th.synthesis-level-heading')).toHaveLength(15);
  expect((await texts(app, '.synthesis-notice'))[0]).toContain('suggestions');
  // Mostly validated: "réussit souvent"; nothing validated in the number rows: "ne réussit pas encore".
  await waitMarks(app, 'time-and-space', ['', '', 'S']);
  await waitMarks(app, 'using-numbers', ['S', '', '']);

  // One click chooses another level; a text typed for the domain.
  await app.browser.$('.synthesis-row[data-row="using-numbers"] .synthesis-level[data-level="on-the-way"]').click();
  await waitMarks(app, 'using-numbers', ['', 'C', '']);
  await app.browser.$('.synthesis-domain[data-domain="world"] .synthesis-text textarea').click();
  await typeText(app, 'Curieuse de tout.');
  await app.browser.$('.synthesis-section').scrollIntoView();
  await shot(app, 'synthesis-section-1366x768.png');

  db = await openProgramDatabase(app);
  const database = db;
  await waitFor(async () => {
    const [row] = await database.select<{ synthesis: string | null }>('SELECT synthesis FROM student WHERE id = ?1', [pupil]);
    return row.synthesis !== null && JSON.parse(row.synthesis).texts?.world === 'Curieuse de tout.';
  }, 'the text stored');
  const [stored] = await database.select<{ synthesis: string }>('SELECT synthesis FROM student WHERE id = ?1', [pupil]);
  expect(JSON.parse(stored.synthesis)).toEqual({ levels: { 'using-numbers': 'on-the-way' }, texts: { world: 'Curieuse de tout.' } });
  await database.close();
  db = null;

  // Started again: the choice and the text are read back, the suggestion still shown elsewhere.
  await app.stop();
  app = await startApp({}, home);
  await app.browser.setWindowSize(1366, 768);
  await openPupil(app, 'Léa Martin');
  await shown(app, '.synthesis-table');
  await waitMarks(app, 'using-numbers', ['', 'C', '']);
  await waitMarks(app, 'time-and-space', ['', '', 'S']);
  await waitFor(
    async () => (await app!.browser.$('.synthesis-domain[data-domain="world"] .synthesis-text textarea').getValue()) === 'Curieuse de tout.',
    'the text shown again',
  );

  // Back to the suggestion with one click.
  await app.browser.$('.synthesis-row[data-row="using-numbers"] .synthesis-reset').click();
  await waitMarks(app, 'using-numbers', ['S', '', '']);
});

it('a row whose links the teacher removed in the settings suggests nothing, until its default links come back', async () => {
  const home = await preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('MS/GS – Les Loups', 2026, models['Grande section']);
    await database.createStudent(classroom, 'Léa Martin');
  });
  app = await startApp({}, home);
  const a = app;
  await a.browser.setWindowSize(1366, 768);
  await openPupil(a, 'Léa Martin');
  await waitMarks(a, 'sorting', ['S', '', '']);

  await openSettings(a);
  await showTab(a, 'Synthèse', '.settings-synthesis');
  const chips = '.synthesis-link-row[data-row="sorting"] .synthesis-link-chip';
  expect(await texts(a, `${chips} .q-chip__content`)).toEqual(['Explorer des formes, des grandeurs, des suites organisées']);
  await shot(a, 'synthesis-links-1366x768.png');
  await click(a, `${chips} .q-chip__icon--remove`);
  await waitFor(async () => (await texts(a, chips)).length === 0, 'the link removed');
  await click(a, '.settings-save');
  await waitMarks(a, 'sorting', ['', '', '']);
  expect(await texts(a, '.synthesis-row[data-row="sorting"] .synthesis-tally')).toEqual(['Aucune compétence liée : pas de suggestion.']);

  await openSettings(a);
  await showTab(a, 'Synthèse', '.settings-synthesis');
  await click(a, '.synthesis-link-row[data-row="sorting"] .synthesis-link-defaults');
  await waitFor(async () => (await texts(a, chips)).length === 1, 'the default link back');
  await click(a, '.settings-save');
  await waitMarks(a, 'sorting', ['S', '', '']);
});
