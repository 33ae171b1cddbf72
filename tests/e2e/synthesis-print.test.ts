// The end-of-maternelle summary printed by the real program: from the pupil
// page through the print window into the seam's PDF (TAMAREL_PRINT_TO), read
// back with poppler, the teacher's level and text in it and each cross under
// its level's heading; then the whole class's summaries written by
// "Carnets de la classe" into a chosen folder (TAMAREL_DIALOG_ANSWER).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { models } from '@ui/data/models';
import { PARENTS_SIGNATURE, SYNTHESIS_INTRODUCTION, SYNTHESIS_ROWS, SYNTHESIS_TITLE } from '@ui/data/synthesis';
import { validateTimeAndSpace } from '../fixtures/synthesisPupil';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, clickUntil, openPupil, typeText } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts } from './support/page';
import { openPrintWindow, pdfInfo, printToPdf } from './support/print';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

const flat = (text: string) => text.replace(/\s+/g, ' ');
const pdfText = (pdf: string) => flat(execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }));

interface Word {
  page: number;
  x: number;
  y: number;
  text: string;
}

/** Every word of the PDF with the centre of its box, from poppler's bounding boxes. */
function words(pdf: string): Word[] {
  const html = execFileSync('pdftotext', ['-bbox', pdf, '-'], { encoding: 'utf8' });
  const found: Word[] = [];
  let page = 0;
  for (const line of html.split('\n')) {
    if (line.includes('<page ')) page++;
    const m = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/.exec(line);
    if (m) found.push({ page, x: (Number(m[1]) + Number(m[3])) / 2, y: (Number(m[2]) + Number(m[4])) / 2, text: m[5] });
  }
  return found;
}

/**
 * The level whose column the cross nearest to a row's first word sits in:
 * each domain's table repeats the headings, whose last words ("encore",
 * "voie", "souvent") mark the three columns.
 */
function crossedLevel(all: Word[], rowFirstWords: string): string {
  const [first, second] = rowFirstWords.split(' ');
  const at = all.findIndex((w, i) => w.text === first && all[i + 1]?.text === second);
  expect(at, `the row "${rowFirstWords}"`).toBeGreaterThanOrEqual(0);
  const row = all[at];
  const crosses = all.filter((w) => w.page === row.page && w.text === 'X');
  const cross = crosses.reduce((best, w) => (Math.abs(w.y - row.y) < Math.abs(best.y - row.y) ? w : best));
  const columns = ['encore', 'voie', 'souvent'].map((last) => all.find((w) => w.text === last && w.page === row.page)!);
  const nearest = columns.reduce((best, c) => (Math.abs(c.x - cross.x) < Math.abs(best.x - cross.x) ? c : best));
  return { encore: 'not-yet', voie: 'on-the-way', souvent: 'often' }[nearest.text]!;
}

it('prints the summary with the chosen levels and text, and writes the whole class’s summaries into a folder', async () => {
  let pupil = '';
  const home = await preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('GS – Les Hérissons', 2025, models['Grande section']);
    pupil = await database.createStudent(classroom, 'Léa Martin');
    await database.createStudent(classroom, 'Noé Petit');
    await validateTimeAndSpace(database, pupil);
    await DataFolder.saveSettingsFile(DataFolder.getDataPath(), {
      ...defaultSettings(),
      schoolName: 'École des Lilas',
      teacherName: 'Mme Durand',
      directionName: 'M. Bernard',
    });
  });
  const pdf = join(home, 'synthese.pdf');
  const folder = join(home, 'syntheses');
  mkdirSync(folder);
  app = await startApp({ TAMAREL_PRINT_TO: pdf, TAMAREL_DIALOG_ANSWER: folder }, home);
  const a = app;
  await a.browser.setWindowSize(1366, 768);

  // The teacher's choice on one row and a text for a domain, stored before printing.
  await openPupil(a, 'Léa Martin');
  await shown(a, '.synthesis-table');
  // Low on the page: brought to the middle, away from the header and the notifications.
  const centred = (selector: string) => a.browser.$(selector).scrollIntoView({ block: 'center' });
  await centred('.synthesis-row[data-row="using-numbers"]');
  await click(a, '.synthesis-row[data-row="using-numbers"] .synthesis-level[data-level="on-the-way"]');
  await a.browser.$('.synthesis-domain[data-domain="world"] .synthesis-text textarea').click();
  await typeText(a, 'Curieuse de tout.');
  const database = await openProgramDatabase(a);
  try {
    await waitFor(async () => {
      const [row] = await database.select<{ synthesis: string | null }>('SELECT synthesis FROM student WHERE id = ?1', [pupil]);
      return row.synthesis !== null && JSON.parse(row.synthesis).texts?.world === 'Curieuse de tout.';
    }, 'the text stored');
  } finally {
    await database.close();
  }

  await centred('.print-synthesis');
  const { main } = await openPrintWindow(a, '.print-synthesis');
  await shown(a, '#content #synthesis-sheet');
  await waitFor(async () => (await a.browser.getTitle()) === 'Synthèse de fin de maternelle – Léa Martin – 2025-2026', 'the window title');
  // The booklet's choices have no meaning here: only the buttons show.
  expect(await a.browser.$('#print-controls .select-print-model').isExisting()).toBe(false);
  expect(await texts(a, '#content .synthesis-level-heading')).toContain('Léa réussit souvent');
  await shot(a, 'synthesis-print-window.png');
  await printToPdf(a, pdf);

  const { pages, pageSizes } = pdfInfo(pdf);
  expect(pages).toBeGreaterThanOrEqual(1);
  expect(pages).toBeLessThanOrEqual(2);
  for (const size of pageSizes) expect(size).toMatch(/^595\.\d+ x 841\.\d+$|^595 x 842$/);
  const text = pdfText(pdf);
  for (const expected of [
    SYNTHESIS_TITLE,
    flat(SYNTHESIS_INTRODUCTION),
    'École des Lilas',
    'Léa Martin',
    'Léa ne réussit pas encore',
    'Léa est en voie de réussite',
    'Léa réussit souvent',
    'Points forts et besoins à prendre en compte',
    'Curieuse de tout.',
    'Mme Durand',
    'M. Bernard',
    PARENTS_SIGNATURE,
    ...SYNTHESIS_ROWS.map((row) => row.title),
  ]) {
    expect(text).toContain(expected);
  }
  expect(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' })).toMatch(/^Title:\s+Synthèse des acquis – Léa – 2025-2026$/m);
  // The chosen level and a suggested one, each crossed in its own column.
  const all = words(pdf);
  expect(crossedLevel(all, 'Utiliser les')).toBe('on-the-way');
  expect(crossedLevel(all, 'Se repérer')).toBe('often');
  expect(crossedLevel(all, 'Tris, classements,')).toBe('not-yet');
  execFileSync('pdftoppm', ['-r', '60', '-png', pdf, '/tmp/tamarel-shots/synthesis-page']);

  // The whole class, from the classroom page.
  await a.browser.switchToWindow(main);
  const dialogShown = async () => a.browser.$('.class-booklets-dialog').isDisplayed().catch(() => false);
  const endShown = async () => a.browser.$('.booklets-end').isDisplayed().catch(() => false);
  await centred('.student-breadcrumbs');
  await clickUntil(a, `//div[contains(@class,'student-breadcrumbs')]//*[contains(@class,'q-breadcrumbs__el')][contains(normalize-space(.),'GS – Les Hérissons')]`, () => a.browser.$('.class-booklets').isExisting(), 'the classroom page');
  await clickUntil(a, '.class-booklets', dialogShown, 'the class-booklets dialog');
  await clickUntil(
    a,
    `//div[contains(@class,'booklets-document')]//div[contains(@class,'q-radio')][contains(normalize-space(.),'Synthèses de fin de maternelle')]`,
    async () => (await texts(a, '.create-booklets')).join() === 'Créer les synthèses',
    'the summaries chosen',
  );
  expect(await a.browser.$('.class-booklets-dialog .select-print-model').isExisting()).toBe(false);
  await clickUntil(a, '.choose-folder', async () => (await a.browser.$('.booklets-folder input').getValue()) === folder, 'the folder chosen');
  await shot(a, 'synthesis-class-dialog.png');
  await clickUntil(a, '.create-booklets', async () => (await a.browser.$('.booklets-progress').isExisting()) || (await endShown()), 'the run started');
  await waitFor(endShown, 'the end of the run', 1200);
  expect((await texts(a, '.booklets-end')).join()).toContain(`2 synthèses créées dans ${folder}`);
  const files = ['Synthèse - Léa Martin - 2025-2026.pdf', 'Synthèse - Noé Petit - 2025-2026.pdf'];
  expect(readdirSync(folder).sort()).toEqual(files);
  const [lea, noe] = files.map((name) => pdfText(join(folder, name)));
  expect(lea).toContain('Curieuse de tout.');
  expect(noe).toContain('Noé réussit souvent');
  expect(noe).toContain(SYNTHESIS_TITLE);
  expect(noe).not.toContain('Léa');
});
