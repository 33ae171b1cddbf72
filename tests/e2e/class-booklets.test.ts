// "Carnets de la classe" in the real program: every pupil's booklet written
// by the print window into the chosen folder (TAMAREL_DIALOG_ANSWER), each
// file named after its pupil and holding that pupil's booklet; a file
// already there replaced only after the question; "Arrêter" leaving whole
// booklets only.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { createPrintBooklet } from '../fixtures/printBooklet';
import { startApp, waitFor, type RunningApp } from './support/app';
import { answerConfirmation, clickUntil } from './support/interact';
import { preparedHome, shot, shown, texts } from './support/page';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

const pdfText = (pdf: string) => execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
const file = (name: string) => `Carnet de suivi - ${name} - 2025-2026.pdf`;

it('writes one PDF per pupil into the chosen folder, asks before replacing, and stops between two pupils', async () => {
  const home = await preparedHome(async ({ Database, DataFolder }) => {
    const database = await Database.get();
    const booklet = await createPrintBooklet(database, DataFolder.getDataPath(), { pictures: 2 });
    for (const name of ['Hugo: Petit', 'Léa Martin', 'Nina Roux', 'Tom Blanc']) await database.createStudent(booklet.classroomId, name);
  });
  const folder = join(home, 'carnets');
  mkdirSync(folder);
  // Not a booklet: the run must leave it alone; and one booklet file already there.
  writeFileSync(join(folder, 'notes.txt'), 'à garder');
  writeFileSync(join(folder, file('Nina Roux')), 'ancien');
  app = await startApp({ TAMAREL_DIALOG_ANSWER: folder }, home);
  const a = app;
  await a.browser.setWindowSize(1280, 900);
  const dialogShown = async () => a.browser.$('.class-booklets-dialog').isDisplayed().catch(() => false);
  const endShown = async () => a.browser.$('.booklets-end').isDisplayed().catch(() => false);

  await clickUntil(a, '.class-booklets', dialogShown, 'the class-booklets dialog');
  await clickUntil(a, '.choose-folder', async () => (await a.browser.$('.booklets-folder input').getValue()) === folder, 'the folder chosen');
  await shot(a, 'class-booklets-dialog.png');
  await clickUntil(a, '.create-booklets', async () => (await a.browser.$('.confirm-dialog').isExisting()) || (await endShown()), 'the question');
  expect(await texts(a, '.confirm-dialog .confirm-content')).toContain('Un fichier existe déjà dans ce dossier. Le remplacer ?');
  await answerConfirmation(a, 'Remplacer');
  await waitFor(endShown, 'the end of the run', 1200);

  const names = ['Hugo- Petit', 'Léa Martin', 'Nina Roux', 'Tom Blanc'];
  const expected = [file('Hugo- Petit'), file('Léa Martin'), 'Carnet de suivi - Léa Martin - 2025-2026 (2).pdf', file('Nina Roux'), file('Tom Blanc')];
  expect(readdirSync(folder).sort()).toEqual([...expected, 'notes.txt'].sort());
  expect((await texts(a, '.booklets-end')).join()).toContain(`5 carnets créés dans ${folder}`);
  for (const name of names) expect(pdfText(join(folder, file(name)))).toContain(name.replace('- ', ': '));
  expect(pdfText(join(folder, expected[2]))).toContain('Léa Martin');
  // Each file holds its own pupil and no other.
  expect(pdfText(join(folder, file('Tom Blanc')))).not.toContain('Nina Roux');

  // Again into an emptied folder, stopped while the second booklet is made.
  for (const name of expected) rmSync(join(folder, name));
  await clickUntil(a, '.booklets-close', async () => !(await dialogShown()), 'the dialog closed');
  await clickUntil(a, '.class-booklets', dialogShown, 'the dialog again');
  await clickUntil(a, '.choose-folder', async () => (await a.browser.$('.booklets-folder input').getValue()) === folder, 'the folder chosen again');
  await clickUntil(a, '.create-booklets', async () => a.browser.$('.booklets-progress').isExisting(), 'the run started');
  // Pressed from the page as soon as the second booklet starts: a booklet takes seconds, the driver's
  // own round trips on a loaded machine could let the third one start first.
  await a.browser.executeAsync((done: () => void) => {
    const tick = () => {
      if (document.querySelector('.booklets-count')?.textContent !== '2 / 5') return setTimeout(tick, 5);
      document.querySelector<HTMLButtonElement>('.stop-booklets')!.click();
      done();
    };
    tick();
  });
  await waitFor(async () => ((await a.browser.$('.stop-booklets').getProperty('textContent')) as string).includes('Arrêt après ce carnet') || (await endShown()), 'the stop asked');
  await shot(a, 'class-booklets-progress.png');
  await waitFor(endShown, 'the end of the stopped run', 600);
  const left = readdirSync(folder).sort();
  expect(left).toEqual([file('Hugo- Petit'), file('Léa Martin'), 'notes.txt'].sort());
  for (const name of left.filter((n) => n.endsWith('.pdf'))) execFileSync('pdfinfo', [join(folder, name)], { stdio: 'ignore' });
  expect((await texts(a, '.booklets-end')).join()).toContain(`2 carnets créés dans ${folder}`);
  await shown(a, '.open-booklets-folder');
  await shot(a, 'class-booklets-end.png');
});

it('a print window closed during a booklet costs that pupil only: the run opens it again and leaves no partial file', async () => {
  const home = await preparedHome(async ({ Database, DataFolder }) => {
    const database = await Database.get();
    const { classroomId } = await createPrintBooklet(database, DataFolder.getDataPath(), { pictures: 2, studentName: 'Ada Blanc' });
    // The second booklet is the one cut short: large enough to be still under way when its window goes.
    await createPrintBooklet(database, DataFolder.getDataPath(), { pictures: 40, studentName: 'Bob Noir', classroomId, pictureStem: 'bob' });
    await createPrintBooklet(database, DataFolder.getDataPath(), { pictures: 2, studentName: 'Cléo Roux', classroomId, pictureStem: 'cleo' });
  });
  const folder = join(home, 'carnets');
  mkdirSync(folder);
  app = await startApp({ TAMAREL_DIALOG_ANSWER: folder }, home);
  const a = app;
  await a.browser.setWindowSize(1280, 900);
  const main = await a.browser.getWindowHandle();
  const dialogShown = async () => a.browser.$('.class-booklets-dialog').isDisplayed().catch(() => false);
  const endShown = async () => a.browser.$('.booklets-end').isDisplayed().catch(() => false);

  await clickUntil(a, '.class-booklets', dialogShown, 'the class-booklets dialog');
  await clickUntil(a, '.choose-folder', async () => (await a.browser.$('.booklets-folder input').getValue()) === folder, 'the folder chosen');
  await clickUntil(a, '.create-booklets', async () => a.browser.$('.booklets-progress').isExisting(), 'the run started');
  await waitFor(async () => (await texts(a, '.booklets-count')).join() === '2 / 3', 'the second booklet under way');
  const print = (await a.browser.getWindowHandles()).find((h) => h !== main)!;
  await a.browser.switchToWindow(print);
  await a.browser.closeWindow();
  await a.browser.switchToWindow(main);

  await waitFor(endShown, 'the end of the run', 1200);
  expect(await a.browser.execute(() => document.querySelector('.booklets-end')?.textContent?.trim())).toBe(
    `2 carnets créés dans ${folder}\nCarnet de Bob Noir non créé : la fenêtre d'impression a été fermée.`,
  );
  // What the closed window was writing is gone with it; the next pupil's booklet came from a new window.
  expect(readdirSync(folder).sort()).toEqual([file('Ada Blanc'), file('Cléo Roux')]);
  expect(pdfText(join(folder, file('Cléo Roux')))).toContain('Cléo Roux');
  expect((await a.browser.getWindowHandles()).length).toBe(2);
}, 300000);
