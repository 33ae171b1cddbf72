// What the print window says while a booklet keeps it busy: the pictures
// prepared and the pages laid out, counted, then the print, a few pages at a
// time; and nothing left once it is done. Every text the indication took is
// recorded in the page by an observer, since a small booklet goes through
// them quickly.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { createPrintBooklet } from '../fixtures/printBooklet';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, openPupil } from './support/interact';
import { preparedHome, shot } from './support/page';
import { openPrintWindow, pdfInfo, printedPdf } from './support/print';
import { PAGES_PER_PART, partRanges } from '../../src-print/printParts';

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

  // Printed a part at a time, the window counting the pages between parts.
  expect(total).toBeGreaterThan(PAGES_PER_PART);
  await recordProgress(a);
  await click(a, '#print-controls .print');
  await waitFor(async () => (await seen(a)).includes(`Impression en cours… page ${PAGES_PER_PART + 1} / ${total}`), 'the second part under way');
  await shot(a, 'print-progress-parts.png');
  await printedPdf(a, pdf);
  await waitFor(async () => !(await progressShown(a)), 'the indication gone after the print');
  expect(await seen(a)).toEqual([
    'Impression en cours…',
    ...partRanges(total, PAGES_PER_PART).map(([first]) => `Impression en cours… page ${first + 1} / ${total}`),
    'Impression en cours…',
  ]);

  // The parts joined give the booklet whole: every page once, each foot counting in the whole booklet.
  expect(pdfInfo(pdf).pages).toBe(total);
  const feet = Array.from({ length: total }, (_, i) =>
    /page \d+ \/ \d+/.exec(execFileSync('pdftotext', ['-f', String(i + 1), '-l', String(i + 1), pdf, '-'], { encoding: 'utf8' }))?.[0] ?? null,
  );
  // The cover has no foot.
  expect(feet).toEqual([null, ...Array.from({ length: total - 1 }, (_, i) => `page ${i + 2} / ${total}`)]);
  await waitFor(() => temporaries(home).length === 0, 'no part left behind');
});

/** The program's temporary files left in the data's folder or in its own folders of the system's temporary folder. */
function temporaries(home: string): string[] {
  const tmp = join(home, 'tmp');
  const own = readdirSync(tmp).filter((name) => name.startsWith('tamarel-print-'));
  return [
    ...readdirSync(home).filter((name) => name.startsWith('.tamarel-')),
    ...own.flatMap((folder) => readdirSync(join(tmp, folder)).filter((name) => name.startsWith('.tamarel-'))),
  ];
}

/** A window-only host command called from the print window's page, as its own code calls them; its answer, or the error's text. */
function call(a: RunningApp, cmd: string, args: Record<string, unknown> | null = null): Promise<{ ok: boolean; value: unknown }> {
  return a.browser.executeAsync(
    (cmd: string, args: string, done: (answer: { ok: boolean; value: unknown }) => void) => {
      const handler = (window as unknown as { webkit: { messageHandlers: { tamarel: { postMessage(m: string): Promise<unknown> } } } }).webkit.messageHandlers.tamarel;
      handler.postMessage(`{"cmd":${JSON.stringify(cmd)},"args":${args}}`).then(
        (value) => done({ ok: true, value }),
        (e: unknown) => done({ ok: false, value: e instanceof Error ? e.message : String(e) }),
      );
    },
    cmd,
    JSON.stringify(args),
  );
}

it('a print given up between parts, or finished with no part, writes no booklet and leaves no part behind', async () => {
  const home = await preparedHome(async ({ Database, DataFolder }) => {
    await createPrintBooklet(await Database.get(), DataFolder.getDataPath(), { pictures: 4 });
  });
  app = await startApp({}, home);
  const a = app;
  await openPupil(a, 'Léa Martin');
  await openPrintWindow(a);
  await waitFor(() => laidOut(a), 'the pages laid out');

  expect(await call(a, 'print_parts_begin', { folder: home, name: 'stopped.pdf', title: 'Carnet', author: '' })).toEqual({ ok: true, value: true });
  expect(await call(a, 'print_part')).toEqual({ ok: true, value: true });
  expect(await call(a, 'print_part')).toEqual({ ok: true, value: true });
  expect(await call(a, 'print_parts_abandon')).toMatchObject({ ok: true });
  await waitFor(() => temporaries(home).length === 0, 'the parts removed');
  expect(await call(a, 'print_parts_finish')).toEqual({ ok: false, value: "L'impression a échoué : aucune impression n'est en cours." });
  expect(existsSync(join(home, 'stopped.pdf'))).toBe(false);

  // A name with a folder in it is refused before anything prints.
  expect(await call(a, 'print_parts_begin', { folder: home, name: '../elsewhere.pdf' })).toEqual({
    ok: false,
    value: "L'impression a échoué : Le nom du fichier n'est pas valable : ../elsewhere.pdf.",
  });
  expect(temporaries(home)).toEqual([]);
});
