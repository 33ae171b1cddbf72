// The child's portrait in the real program: chosen on the pupil page under
// "Photo de l'élève" (the chooser answered by TAMAREL_DIALOG_ANSWER), stored
// with the pupil, and drawn on the booklet's cover, which the print seam
// (TAMAREL_PRINT_TO) writes as a PDF read back with poppler.
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { writeJpeg } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, clickUntil, openPupil } from './support/interact';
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

/** The images the PDF draws on its first page, one line of `pdfimages -list` each. */
const coverImages = (pdf: string) =>
  execFileSync('pdfimages', ['-list', '-f', '1', '-l', '1', pdf], { encoding: 'utf8' })
    .split('\n')
    .slice(2)
    .filter((line) => / image /.test(line));

it("prints no picture on the cover without a portrait, then the one chosen on the pupil page, the cover alone on its page", async () => {
  const home = await preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('Grande section B', 2025, SMALL_MODEL);
    await database.createStudent(classroom, 'Léa Martin');
    // No decoration and no school picture: any image on the cover is the portrait.
    await DataFolder.saveSettingsFile(DataFolder.getDataPath(), { ...defaultSettings(), coverDecoration: 'frame', schoolPicture: '' });
  });
  const portrait = join(home, 'Léa.jpg');
  writeJpeg(portrait, 900, 1200);
  const pdf = join(home, 'carnet.pdf');
  app = await startApp({ TAMAREL_DIALOG_ANSWER: portrait, TAMAREL_PRINT_TO: pdf }, home);
  const a = app;
  await a.browser.setWindowSize(1280, 900);
  const database = await openProgramDatabase(a);
  db = database;
  const stored = async () => (await database.select<{ portrait: string | null }>('SELECT portrait FROM student'))[0].portrait;

  await openPupil(a, 'Léa Martin');
  await shown(a, '.portrait-heading');
  expect(await stored()).toBeNull();

  // Without a portrait the cover draws no picture and no empty frame.
  const { main, print } = await openPrintWindow(a);
  await waitFor(async () => (await texts(a, '#content #cover-sheet .cover-student')).join() === 'Léa Martin', 'the cover of Léa');
  expect(await a.browser.$('#content .cover-student-picture').isExisting()).toBe(false);
  await printToPdf(a, pdf);
  expect(coverImages(pdf)).toEqual([]);
  execFileSync('pdftoppm', ['-r', '60', '-f', '1', '-l', '1', '-png', pdf, join(SHOTS, 'portrait-cover-without')]);
  rmSync(pdf);

  await a.browser.switchToWindow(main);
  await clickUntil(a, '.student-portrait .picture-loader-add', async () => (await stored()) !== null, 'the portrait stored');
  expect(await stored()).toMatch(/^pictures\/[0-9a-f-]{36}\.jpg$/);
  await shown(a, '.student-portrait .picture-loader-image');
  await a.browser.$('.student-portrait').scrollIntoView({ block: 'center' });
  await shot(a, 'portrait-pupil-page.png');

  await a.browser.switchToWindow(print);
  await click(a, '#print-controls .refresh');
  await shown(a, '#content #cover-sheet .cover-student-picture img');
  await picturesLoaded(a);
  expect(await texts(a, '#content #cover-sheet-content .cover-line')).toEqual([
    'Carnet de suivi des apprentissages',
    'École maternelle',
    'Grande section B',
    '',
    'Léa Martin',
    'Septembre – Juin 2025-2026',
  ]);
  await shot(a, 'portrait-print-window.png');
  await printToPdf(a, pdf);
  expect(coverImages(pdf)).toHaveLength(1);
  execFileSync('pdftoppm', ['-r', '60', '-f', '1', '-l', '1', '-png', pdf, join(SHOTS, 'portrait-cover-with')]);
  // The cover stays one page: the next one starts the booklet's body.
  expect(pdfInfo(pdf).pages).toBeGreaterThan(1);
  const second = execFileSync('pdftotext', ['-f', '2', '-l', '2', pdf, '-'], { encoding: 'utf8' });
  expect(second).not.toContain('Carnet de suivi des apprentissages');
});
