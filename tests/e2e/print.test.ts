// The print window in the real program: opened from a pupil's page, drawn
// from the main window's data, its choices kept in "settings.json", refreshed
// for another pupil, and printed to a PDF (TAMAREL_PRINT_TO) that is read
// back with poppler: A4 pages, the cover first, the printed texts, the
// assessment page last, and no picture cut across two pages.
import { execFileSync } from 'node:child_process';
import { copyFileSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { MONTHS } from '../../ui/data/domainsAndMonths';
import { createPrintBooklet, type PrintBooklet } from '../fixtures/printBooklet';
import { startApp, waitFor, type RunningApp } from './support/app';
import { choose, click, openPupil } from './support/interact';
import { preparedHome, SHOTS, shot, shown, texts } from './support/page';
import { openPrintWindow, pdfInfo, picturesLoaded, printToPdf } from './support/print';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

const SIGNATURE_TEXTS = ["Visa de l'enseignant(e)", 'Visa du directeur/de la directrice', 'Visa des parents ou du responsable légal'];

const pageText = (pdf: string, page: number) => execFileSync('pdftotext', ['-f', String(page), '-l', String(page), pdf, '-'], { encoding: 'utf8' });
const flat = (text: string) => text.replace(/\s+/g, ' ');

it('shows the pupil booklet, keeps its choices in settings.json, refreshes for another pupil and prints an A4 PDF', async () => {
  const fixture = { booklet: null as PrintBooklet | null, late: '', undone: '' };
  const home = await preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
    const database = await Database.get();
    const booklet = await createPrintBooklet(database, DataFolder.getDataPath(), { pictures: 4 });
    // One result out of the default period (September to June), one not validated.
    const tree = await database.getStudentSkillsTree(booklet.studentId);
    const [late, undone] = tree[0].skills!.flatMap((main) => main.skills ?? []);
    await database.updateStudentSkillOptions(booklet.studentId, late.id, { comment: '', obtainingMonth: 'Juillet', valid: true, picture: '' });
    await database.updateStudentSkillOptions(booklet.studentId, undone.id, { comment: 'Pas encore', obtainingMonth: 'Mars', valid: false, picture: '' });
    booklet.validated = booklet.validated.filter((t) => t !== late.title && t !== undone.title);
    Object.assign(fixture, { booklet, late: late.title, undone: undone.title });
    await database.createStudent(booklet.classroomId, 'Hugo Petit');
    await DataFolder.saveSettingsFile(DataFolder.getDataPath(), { ...defaultSettings(), teacherName: 'Mme Durand', schoolName: 'École des Lilas' });
  });
  const validated = fixture.booklet!.validated;
  const pdf = join(home, 'booklet.pdf');
  app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
  const a = app;
  await a.browser.setWindowSize(1280, 800);

  await openPupil(a, 'Léa Martin');
  const { main, print } = await openPrintWindow(a);
  await waitFor(async () => (await texts(a, '#content #cover-sheet .cover-student')).join() === 'Léa Martin', 'the cover of Léa');
  expect(await texts(a, '#content #cover-sheet-content .cover-line')).toEqual([
    'Carnet de suivi des apprentissages',
    'École des Lilas',
    'Grande section B',
    'Léa Martin',
    'Septembre – Juin 2025-2026',
  ]);
  await shot(a, 'print-window.png');

  // The model and a switch, each found in settings.json once changed.
  const settings = () => JSON.parse(readFileSync(join(a.configDir, 'settings.json'), 'utf8')) as Record<string, unknown>;
  await choose(a, '.select-print-model', 'Tableau par domaine');
  await shown(a, '#content .array-by-domain .skills-table');
  await waitFor(() => settings().printModel === 'array-by-domain', 'the model in settings.json');
  await click(a, 'label.show-legend');
  await waitFor(async () => !(await a.browser.$('#content #legend').isExisting()), 'the legend gone');
  await waitFor(() => settings().showLegend === false, 'the legend switch in settings.json');
  expect(settings()).toMatchObject({ printModel: 'array-by-domain', showLegend: false, teacherName: 'Mme Durand', showCover: true });
  await click(a, 'label.show-legend');
  await waitFor(() => settings().showLegend === true, 'the legend back in settings.json');

  // The cover panel: a decoration, and the title moved below the school.
  await click(a, '.cover-settings');
  await shown(a, '.cover-panel');
  await choose(a, '.select-cover-decoration', 'Image - Crayons');
  await waitFor(() => settings().coverDecoration === 'pict_pencils', 'the decoration in settings.json');
  await click(a, '.cover-item-title .cover-item-down');
  await waitFor(() => (settings().coverItems as { item: string }[])[0]?.item === 'school', 'the cover items in settings.json');
  await shot(a, 'print-cover-panel.png');
  await click(a, '.cover-panel-done');
  await waitFor(async () => !(await a.browser.$('.cover-panel').isExisting()), 'the cover panel closed');
  await waitFor(
    async () => (await texts(a, '#content #cover-sheet-content .cover-line')).join('|') === 'École des Lilas|Carnet de suivi des apprentissages|Grande section B|Léa Martin|Septembre – Juin 2025-2026',
    'the title below the school on the cover page',
  );
  await shown(a, '#content #cover-sheet.pict img.cover-background');

  // The PDF: A4 pages, the cover alone on the first, the assessment page last.
  await printToPdf(a, pdf);
  const { pages, pageSizes } = pdfInfo(pdf);
  expect(pages).toBeGreaterThan(3);
  for (const size of pageSizes) expect(size).toMatch(/^595\.\d+ x 841\.\d+$|^595 x 842$/);
  const first = flat(pageText(pdf, 1));
  expect(execFileSync('pdfimages', ['-list', '-f', '1', '-l', '1', pdf], { encoding: 'utf8' })).toMatch(/ image /);
  expect(first).toContain('Carnet de suivi des apprentissages');
  expect(first).toContain('2025-2026');
  expect(first).not.toContain('Légende des domaines');
  const all = flat(execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }));
  for (const text of ['Légende des domaines', 'Bilan', ...SIGNATURE_TEXTS, 'Très belle année.']) expect(all).toContain(text);
  const body = flat(Array.from({ length: pages - 2 }, (_, i) => pageText(pdf, i + 2)).join('\n'));
  for (const title of validated.slice(0, 40)) expect(body).toContain(flat(title));
  expect(body).not.toContain(flat(fixture.late));
  expect(body).not.toContain(flat(fixture.undone));
  const last = flat(pageText(pdf, pages));
  expect(last).toContain('Bilan');
  for (const text of SIGNATURE_TEXTS) expect(last).toContain(text);
  expect(last).toContain('Mme Durand');

  // Another pupil opened in the main window shows in the print window after "Mise à jour".
  await a.browser.switchToWindow(main);
  await openPupil(a, 'Hugo Petit');
  await a.browser.switchToWindow(print);
  await click(a, '#print-controls .refresh');
  await waitFor(async () => (await texts(a, '#content #cover-sheet .cover-student')).join() === 'Hugo Petit', 'the cover of Hugo');
  await waitFor(async () => (await texts(a, '#content .array-by-domain .domain-box')).length === 0, 'no results for Hugo');
});

/** Every image drawn in the PDF: its page and its object. */
function imagePlacements(pdf: string): { page: number; object: string }[] {
  const out = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' });
  return out
    .split('\n')
    .slice(2)
    .filter((line) => line.trim() !== '')
    .map((line) => line.trim().split(/\s+/))
    .filter((cols) => cols[2] === 'image')
    .map((cols) => ({ page: Number(cols[0]), object: cols[10] }));
}

it('prints a booklet of 60 pictures in every model without cutting a picture across two pages', async () => {
  let pictures: string[] = [];
  const home = await preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
    pictures = (await createPrintBooklet(await Database.get(), DataFolder.getDataPath(), { pictures: 60 })).pictures;
    await DataFolder.saveSettingsFile(DataFolder.getDataPath(), { ...defaultSettings(), coverDecoration: 'none', startPeriod: 'Septembre', endPeriod: 'Juin' });
  });
  expect(pictures).toHaveLength(60);
  const pdf = join(home, 'booklet.pdf');
  app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
  const a = app;
  await a.browser.setWindowSize(1280, 800);
  await openPupil(a, 'Léa Martin');
  await openPrintWindow(a);

  for (const [label, selector] of [
    ['Liste par domaine', '.list-by-domain'],
    ['Tableau par domaine', '.array-by-domain'],
    ['Tableau chronologique', '.array-by-date'],
    ['Tuiles chronologiques', '.tiles-by-date'],
  ]) {
    await choose(a, '.select-print-model', label);
    await shown(a, `#content ${selector}`);
    await waitFor(() => a.browser.$('#content[data-pages]').isExisting(), 'the pages laid out');
    await picturesLoaded(a);
    rmSync(pdf, { force: true });
    await printToPdf(a, pdf);
    copyFileSync(pdf, join(SHOTS, `print-${selector.slice(1)}.pdf`));
    // A picture cut by a page break is drawn on both pages: each of the 60 must be drawn once.
    const placements = imagePlacements(pdf);
    expect(placements, label).toHaveLength(60);
    expect(new Set(placements.map((p) => p.object)).size, label).toBe(60);
  }
}, 900000);

const FOOTER = 'Léa · Grande section B · 2025-2026';

/** The text of each page of `pdf`, its lines flattened, first page first. */
function pageTexts(pdf: string): string[] {
  const { pages } = pdfInfo(pdf);
  return Array.from({ length: pages }, (_, i) => flat(pageText(pdf, i + 1)).trim());
}

const withoutFoot = (text: string) => text.replace(FOOTER, '').replace(/page \d+ \/ \d+/, '').trim();

/** What is left of a page once its foot and every heading are taken out: nothing means a page holding only headings. */
function besidesHeadings(text: string, headings: string[]): string {
  let rest = withoutFoot(text);
  for (const heading of [...headings].sort((x, y) => y.length - x.length)) rest = rest.split(heading).join(' ');
  return rest.trim();
}

/**
 * The heading a page ends with, its rows left to the next page: the page's
 * last lines as they stand on paper (cards side by side are read across),
 * up to three of them for a heading that wraps.
 */
function lastHeading(pdf: string, page: number, headings: string[]): string | undefined {
  const lines = execFileSync('pdftotext', ['-layout', '-f', String(page), '-l', String(page), pdf, '-'], { encoding: 'utf8' })
    .split('\n')
    .map((line) => flat(line).trim())
    .filter((line) => line !== '' && !line.includes(FOOTER) && !/^page \d+ \/ \d+$/.test(line));
  const ends = [1, 2, 3].map((count) => lines.slice(-count).join(' '));
  return headings.find((heading) => ends.includes(heading));
}

it('shows and prints the booklet as A4 pages in every model: the period on the cover and in the title bar, a foot on every page after the cover, no page of headings alone', async () => {
  let domains: string[] = [];
  const home = await preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
    const database = await Database.get();
    const booklet = await createPrintBooklet(database, DataFolder.getDataPath(), { pictures: 20 });
    domains = (await database.getStudentSkillsTree(booklet.studentId)).map((d) => flat(d.title));
    await DataFolder.saveSettingsFile(DataFolder.getDataPath(), { ...defaultSettings(), coverDecoration: 'frame', startPeriod: 'Septembre', endPeriod: 'Juin' });
  });
  const pdf = join(home, 'booklet.pdf');
  app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
  const a = app;
  await a.browser.setWindowSize(1366, 768);
  await openPupil(a, 'Léa Martin');
  await openPrintWindow(a);

  // The period, on the cover and in the title bar, follows the selectors.
  await waitFor(async () => (await a.browser.getTitle()) === 'Carnet de Léa Martin – Septembre – Juin 2025-2026', 'the period in the title bar');
  await waitFor(async () => (await texts(a, '#content .pagedjs_page #cover-sheet .cover-year')).join() === 'Septembre – Juin 2025-2026', 'the period on the cover page');
  await choose(a, '.start-period', 'Janvier');
  await waitFor(async () => (await a.browser.getTitle()) === 'Carnet de Léa Martin – Janvier – Juin 2025-2026', 'the new period in the title bar');
  await waitFor(async () => (await texts(a, '#content .pagedjs_page #cover-sheet .cover-year')).join() === 'Janvier – Juin 2025-2026', 'the new period on the cover page');
  await choose(a, '.start-period', 'Septembre');
  await waitFor(async () => (await a.browser.getTitle()).includes('Septembre – Juin'), 'the period back');

  // The table by domain writes the month as the last line of each row, not as a heading.
  for (const [label, selector, monthHeadings] of [
    ['Liste par domaine', '.list-by-domain', true],
    ['Tableau par domaine', '.array-by-domain', false],
    ['Tableau chronologique', '.array-by-date', true],
    ['Tuiles chronologiques', '.tiles-by-date', true],
  ] as const) {
    const headings = [...(monthHeadings ? MONTHS : []), ...domains, 'Légende des domaines', 'Bilan'];
    await choose(a, '.select-print-model', label);
    await shown(a, `#content .pagedjs_page ${selector}`);
    await waitFor(() => a.browser.$('#content[data-pages]').isExisting(), 'the pages laid out');
    await picturesLoaded(a);
    const previewPages = await a.browser.execute(() => document.querySelectorAll('#content .pagedjs_page').length);
    expect(previewPages, label).toBe(Number(await a.browser.$('#content').getAttribute('data-pages')));
    await shot(a, `print-pages-${selector.slice(1)}.png`);
    await a.browser.execute(() => document.querySelectorAll('#content .pagedjs_page')[2]?.scrollIntoView());
    await shot(a, `print-pages-${selector.slice(1)}-3.png`);
    await a.browser.execute(() => window.scrollTo(0, 0));
    rmSync(pdf, { force: true });
    await printToPdf(a, pdf);
    copyFileSync(pdf, join(SHOTS, `print-pages-${selector.slice(1)}.pdf`));

    const pages = pageTexts(pdf);
    // The preview and the PDF are the same pages.
    expect(pages.length, label).toBe(previewPages);
    expect(pages[0], label).toContain('Septembre – Juin 2025-2026');
    expect(pages[0], label).not.toContain(FOOTER);
    pages.slice(1).forEach((text, i) => {
      expect(text, `${label}, page ${i + 2}`).toContain(FOOTER);
      expect(text, `${label}, page ${i + 2}`).toContain(`page ${i + 2} / ${pages.length}`);
      expect(besidesHeadings(text, headings), `${label}, page ${i + 2}: ${text.slice(0, 80)}`).not.toBe('');
      expect(lastHeading(pdf, i + 2, headings), `${label}, page ${i + 2} ends with a heading`).toBeUndefined();
    });
  }
}, 900000);
