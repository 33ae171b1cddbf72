// What the print window says while a booklet keeps it busy: the pictures
// prepared and the pages laid out, counted, then the print; and nothing left
// once it is done. Every text the indication took is recorded in the page
// by an observer, since a small booklet goes through them quickly.
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { createPrintBooklet } from '../fixtures/printBooklet';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, openPupil } from './support/interact';
import { preparedHome } from './support/page';
import { openPrintWindow, printedPdf } from './support/print';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

declare global {
  interface Window {
    progressSeen?: string[];
  }
}

/** From now on, every text the progress indication shows is kept in `window.progressSeen`. */
async function recordProgress(a: RunningApp): Promise<void> {
  await a.browser.execute(() => {
    const seen: string[] = [];
    window.progressSeen = seen;
    const note = () => {
      const text = document.querySelector('#print-progress')?.textContent?.trim();
      if (text && seen.at(-1) !== text) seen.push(text);
    };
    new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
}

const seen = (a: RunningApp) => a.browser.execute(() => window.progressSeen ?? []);
const progressShown = (a: RunningApp) => a.browser.execute(() => document.querySelector('#print-progress') !== null);
const laidOut = (a: RunningApp) => a.browser.execute(() => document.querySelector('#content')?.getAttribute('data-pages') != null);

it('counts the pictures and the pages while laying out, says it prints while printing, and goes once done', async () => {
  const home = await preparedHome(async ({ Database, DataFolder }) => {
    await createPrintBooklet(await Database.get(), DataFolder.getDataPath(), { pictures: 12 });
  });
  const pdf = join(home, 'booklet.pdf');
  app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
  const a = app;
  await a.browser.setWindowSize(1280, 800);
  await openPupil(a, 'Léa Martin');
  await openPrintWindow(a);
  await waitFor(() => laidOut(a), 'the pages laid out');
  await waitFor(async () => !(await progressShown(a)), 'the indication gone after the first layout');

  // "Mise à jour" draws the booklet again from the main window's data: the whole layout once more.
  await recordProgress(a);
  await click(a, '#print-controls .refresh');
  await waitFor(async () => (await seen(a)).length > 0, 'the indication shown');
  await waitFor(async () => (await laidOut(a)) && !(await progressShown(a)), 'the pages laid out again, the indication gone');
  const layout = await seen(a);
  const pictures = layout.filter((t) => t.startsWith('Préparation des photos…'));
  const pages = layout.filter((t) => t.startsWith('Mise en page…'));
  expect(pictures.length).toBeGreaterThan(0);
  expect(pictures.every((t) => /^Préparation des photos… ([1-9]|1[0-2]) \/ 12$/.test(t))).toBe(true);
  expect(pictures.at(-1)).toBe('Préparation des photos… 12 / 12');
  expect(pages.length).toBeGreaterThan(0);
  expect(pages.every((t) => /^Mise en page…( page \d+)?$/.test(t))).toBe(true);
  // The pictures come before the pages, and the count ends at the booklet's number of pages.
  expect(layout.indexOf(pictures.at(-1)!)).toBeLessThan(layout.indexOf(pages.at(-1)!));
  const counts = pages.filter((t) => t.includes('page')).map((t) => Number(/page (\d+)/.exec(t)?.[1]));
  expect(counts.length).toBeGreaterThan(1);
  const total = Number(await a.browser.execute(() => document.querySelector('#content')?.getAttribute('data-pages')));
  expect(counts.at(-1)).toBe(total);

  await recordProgress(a);
  await click(a, '#print-controls .print');
  await printedPdf(a, pdf);
  await waitFor(async () => !(await progressShown(a)), 'the indication gone after the print');
  expect(await seen(a)).toEqual(['Impression en cours…']);
});
