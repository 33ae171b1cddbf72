// The pupils follow their class into the next school year in the real
// program: "Passer à l'année suivante" on a 2025-2026 class of three makes
// its 2026-2027 class, and each pupil's page there shows his 2025-2026
// results under "Années précédentes". A booklet of "Tout le cycle" then
// prints both years, in each of the four models, to a PDF (TAMAREL_PRINT_TO)
// read back with poppler.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { writeJpeg } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { choose, click, clickUntil, openPupil, quote } from './support/interact';
import { openProgramDatabase, preparedHome, SHOTS, shot, shown, texts, type ProgramDatabase } from './support/page';
import { openPrintWindow, pdfInfo, picturesLoaded, printToPdf } from './support/print';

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

const flat = (text: string) => text.replace(/\s+/g, ' ');

/** The header of the tree row that reads `title`. */
const treeRow = (a: RunningApp, title: string) =>
  a.browser.$(`//div[contains(@class,'q-tree__node-header')][.//span[normalize-space(.)=${quote(title)}]]`);

const SPOKE_UP = 'Je prends la parole en groupe.';
const MODELS = ['Liste par domaine', 'Tableau par domaine', 'Tableau chronologique', 'Tuiles chronologiques'];

it('moves a class of three to 2026-2027; each pupil finds his 2025-2026 results under "Années précédentes"; a booklet of the whole cycle prints both years', async () => {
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
  const pdf = join(home, 'cycle.pdf');
  app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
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

  // This year's tree is the "Moyenne section" model: Léa speaks up in the group in November.
  const [lea] = await database.select<{ id: string }>(
    "SELECT student.id FROM student JOIN classroom ON classroom.id = student.classroom WHERE student.name = 'Léa Martin' AND startYear = 2026",
  );
  const listened = async () =>
    (await database.select<{ data: string }>("SELECT data FROM student_skill WHERE student = ?1 AND title = ?2", [lea.id, SPOKE_UP])).map(
      (row) => JSON.parse(row.data) as { valid: boolean; obtainingMonth: string },
    )[0];
  for (const title of ['Mobiliser le langage dans toutes ses dimensions', "L'oral : Oser entrer en communication"]) {
    const arrow = treeRow(a, title).$('.q-tree__arrow');
    await arrow.waitForClickable({ timeout: 20000 });
    await arrow.click();
  }
  await treeRow(a, SPOKE_UP).waitForClickable({ timeout: 20000 });
  await treeRow(a, SPOKE_UP).click();
  await shown(a, '.skill-form-card');
  await choose(a, '.result-month', 'Novembre');
  await click(a, '.skill-valid');
  await waitFor(async () => (await listened()).valid, 'the result of 2026-2027 validated');
  expect(await listened()).toMatchObject({ valid: true, obtainingMonth: 'Novembre' });

  // Her booklet of the whole cycle: 2025-2026 first under its heading, with its assessment, then 2026-2027.
  await openPrintWindow(a);
  await choose(a, '.start-period', 'Tout le cycle');
  await waitFor(
    async () => (await texts(a, '#content .year-heading')).join('|') === 'Année 2025-2026 – PS – Les Loups|Année 2026-2027 – MS – Les Loups',
    'both years in the booklet',
  );
  expect(await texts(a, '#content .cover-year')).toEqual(['Tout le cycle 2025-2027']);
  expect(await a.browser.getTitle()).toBe('Carnet de Léa Martin – Tout le cycle 2025-2027');
  // The end of the period has no say over the whole cycle.
  expect(await a.browser.$('.end-period.q-field--disabled').isExisting()).toBe(true);
  await shot(a, 'cycle-print-window.png');
  for (const [rank, model] of MODELS.entries()) {
    if (rank > 0) await choose(a, '.select-print-model', model);
    await waitFor(async () => (await a.browser.$('#content[data-pages]').isExisting()) && (await texts(a, '#content .year-heading')).length === 2, `${model} laid out`);
    await picturesLoaded(a);
    rmSync(pdf, { force: true });
    await printToPdf(a, pdf);
    copyFileSync(pdf, join(SHOTS, `cycle-booklet-${rank + 1}.pdf`));
    const { pages } = pdfInfo(pdf);
    const text = flat(execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }));
    const order = ['Tout le cycle 2025-2027', 'Année 2025-2026 – PS – Les Loups', 'Parler', 'Raconte sa journée', 'Une belle première année.', 'Année 2026-2027 – MS – Les Loups', SPOKE_UP];
    const at = order.map((part) => text.indexOf(part));
    expect(at.every((index) => index >= 0), `${model}: ${JSON.stringify(at)}`).toBe(true);
    expect([...at].sort((x, y) => x - y), model).toEqual(at);
    // The foot of the pages names the cycle, as does the file's title.
    expect(flat(execFileSync('pdftotext', ['-f', String(pages), '-l', String(pages), pdf, '-'], { encoding: 'utf8' }))).toContain('Léa · Tout le cycle 2025-2027');
    expect(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' })).toMatch(/^Title:\s+Carnet de suivi – Léa – Tout le cycle 2025-2027$/m);
  }
});
