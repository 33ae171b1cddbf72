// The booklet printed to a PDF by the running program: the pupil page
// opened, the print window opened from it, every picture loaded, then its
// "Imprimer" pressed, timed in the print window itself from the press to the
// end of the host's print operation (the button stops spinning).
import { readdirSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startApp, waitFor, type RunningApp } from '../tests/e2e/support/app';
import { clickUntil, openPupil } from '../tests/e2e/support/interact';
import { openPrintWindow, pdfInfo, picturesLoaded, printedPdf } from '../tests/e2e/support/print';
import { gone, tree } from './memory';

export interface PrintRuns {
  /** Milliseconds of each print. */
  times: number[];
  pages: number;
  bytes: number;
}

/** Prints the booklet of `pupil` to `pdf` `runs` times in one session of the program on `home`. */
export async function printBooklet(home: string, pupil: string, pdf: string, runs: number): Promise<PrintRuns> {
  const app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
  try {
    await app.browser.setWindowSize(1280, 800);
    // A print of 60 pictures on a loaded machine outlasts the driver's default script time.
    await app.browser.setTimeout({ script: 600000 });
    await openPupil(app, pupil);
    await openPrintWindow(app);
    await picturesLoaded(app);
    const times: number[] = [];
    for (let run = 0; run < runs; run++) {
      rmSync(pdf, { force: true });
      // Pressed from the page: a click the driver drops would stop the clock nowhere.
      const ms = await app.browser.executeAsync((done: (ms: number) => void) => {
        const button = document.querySelector<HTMLButtonElement>('#print-controls .print')!;
        const spinning = () => button.querySelector('.q-spinner') !== null;
        const start = performance.now();
        let started = false;
        button.click();
        const tick = () => {
          if (spinning()) started = true;
          else if (started) return done(performance.now() - start);
          setTimeout(tick, 5);
        };
        tick();
      });
      await printedPdf(app, pdf);
      times.push(ms);
    }
    return { times, pages: pdfInfo(pdf).pages, bytes: statSync(pdf).size };
  } finally {
    await app.stop();
  }
}

export interface ClassRuns {
  /** Milliseconds of each whole class run. */
  ours: number[];
  /** Milliseconds of each single booklet, from the pupil page's "Imprimer" to its PDF. */
  single: number[];
  /** The PDFs the last class run wrote. */
  files: string[];
}

/** Whether the driver's current window shows `selector`. */
const present = (app: RunningApp, selector: string) => app.browser.execute((s: string) => document.querySelector(s) !== null, selector);

/**
 * One single booklet as a teacher makes it without the class dialog: the
 * pupil page's "Imprimer" pressed (which opens the print window), the pages
 * laid out with every picture, the print window's "Imprimer" pressed, until
 * the host's print operation has ended. Timed from the first press, in the
 * windows' common clock; the print window is closed afterwards.
 */
async function timeSingle(app: RunningApp, pdf: string): Promise<number> {
  rmSync(pdf, { force: true });
  const main = await app.browser.getWindowHandle();
  const start = await app.browser.execute(() => {
    document.querySelector<HTMLButtonElement>('.print-notebook')!.click();
    return Date.now();
  });
  let print = '';
  await waitFor(async () => {
    print = (await app.browser.getWindowHandles()).find((h) => h !== main) ?? '';
    return print !== '';
  }, 'the print window');
  await app.browser.switchToWindow(print);
  // Everything awaited in the window itself, so that no polling of the driver's adds to the figure.
  const end = await app.browser.executeAsync((done: (at: number) => void) => {
    const ready = () => {
      const content = document.querySelector('#content');
      return (
        content?.getAttribute('data-pages') != null &&
        [...content.querySelectorAll('img')].every((i) => (i as HTMLImageElement).complete && (i as HTMLImageElement).naturalWidth > 0)
      );
    };
    const wait = () => {
      if (!ready()) return setTimeout(wait, 5);
      const button = document.querySelector<HTMLButtonElement>('#print-controls .print')!;
      const spinning = () => button.querySelector('.q-spinner') !== null;
      let started = false;
      button.click();
      const tick = () => {
        if (spinning()) started = true;
        else if (started) return done(Date.now());
        setTimeout(tick, 5);
      };
      tick();
    };
    wait();
  });
  await printedPdf(app, pdf);
  await app.browser.closeWindow();
  await app.browser.switchToWindow(main);
  return end - start;
}

/** Closes every window but `main` and goes back to it. */
async function closeOthers(app: RunningApp, main: string): Promise<void> {
  for (const handle of await app.browser.getWindowHandles()) {
    if (handle === main) continue;
    await app.browser.switchToWindow(handle);
    await app.browser.closeWindow();
  }
  await app.browser.switchToWindow(main);
}

/**
 * In one session of the program on `home` (a classroom whose pupils include
 * `pupil`), `runs` times: the whole class's booklets written into `folder` by
 * "Carnets de la classe", timed in the main window from "Créer les carnets"
 * to the end message; then `pupil`'s booklet alone, as `timeSingle` makes it.
 */
export async function printClass(home: string, folder: string, pupil: string, pdf: string, runs: number): Promise<ClassRuns> {
  const app = await startApp({ TAMAREL_PRINT_TO: pdf, TAMAREL_DIALOG_ANSWER: folder }, home);
  const pid = app.pid();
  try {
    await app.browser.setWindowSize(1280, 800);
    await app.browser.setTimeout({ script: 3600000 });
    const main = await app.browser.getWindowHandle();
    const result: ClassRuns = { ours: [], single: [], files: [] };
    for (let run = 0; run < runs; run++) {
      for (const name of readdirSync(folder)) if (name.endsWith('.pdf')) rmSync(join(folder, name));
      await waitFor(() => present(app, '.class-booklets'), 'the classroom page');
      await clickUntil(app, '.class-booklets', () => present(app, '.class-booklets-dialog'), 'the class-booklets dialog');
      await clickUntil(app, '.choose-folder', async () => (await app.browser.$('.booklets-folder input').getValue()) === folder, 'the folder chosen');
      // Timed in the page, read back by short calls: a script awaited for the whole run would outlast the driver's connection.
      await app.browser.execute(() => {
        const start = performance.now();
        const clock = window as unknown as { classRunMs?: number };
        delete clock.classRunMs;
        document.querySelector<HTMLButtonElement>('.create-booklets')!.click();
        const tick = () => {
          if (document.querySelector('.booklets-end')) clock.classRunMs = performance.now() - start;
          else setTimeout(tick, 5);
        };
        tick();
      });
      // The driver answers null for a member not set.
      let ms: number | null = null;
      while ((ms = await app.browser.execute(() => (window as unknown as { classRunMs?: number }).classRunMs ?? null)) === null) {
        await new Promise((r) => setTimeout(r, 1000));
      }
      const message = await app.browser.execute(() => document.querySelector('.booklets-end')?.textContent ?? '');
      result.files = readdirSync(folder).filter((name) => name.endsWith('.pdf'));
      if (!message.includes(`${result.files.length} carnets créés`) || /non créé|Arrêté/.test(message)) throw new Error(`class run: ${message}`);
      result.ours.push(ms);
      await clickUntil(app, '.booklets-close', async () => !(await present(app, '.class-booklets-dialog')), 'the dialog closed');
      await closeOthers(app, main);

      await openPupil(app, pupil);
      result.single.push(await timeSingle(app, pdf));
      await app.browser.execute(() => history.back());
    }
    return result;
  } finally {
    // Its processes all gone, so that the folder can be removed.
    const pids = pid ? tree(pid) : [];
    await app.stop();
    await gone(pids);
  }
}
