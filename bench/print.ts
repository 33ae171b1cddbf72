// The booklet printed to a PDF by the running program: the pupil page
// opened, the print window opened from it, every picture loaded, then its
// "Imprimer" pressed, timed in the print window itself from the press to the
// end of the host's print operation (the button stops spinning).
import { statSync, rmSync } from 'node:fs';
import { startApp } from '../tests/e2e/support/app';
import { openPupil } from '../tests/e2e/support/interact';
import { openPrintWindow, pdfInfo, picturesLoaded, printedPdf } from '../tests/e2e/support/print';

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
