// The print window as the suites and the print benchmark reach it: opened
// from a pupil's page with "Imprimer", its pictures awaited, and its own
// "Imprimer" pressed until the PDF of the test seam (TAMAREL_PRINT_TO) is
// whole, then read back with poppler.
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { waitFor, type RunningApp } from './app';
import { click } from './interact';
import { shown } from './page';

/** Presses "Imprimer" (or another print button) on the open pupil page and moves the driver into the print window once it shows. */
export async function openPrintWindow(a: RunningApp, button = '.print-notebook'): Promise<{ main: string; print: string }> {
  const main = await a.browser.getWindowHandle();
  await click(a, button);
  let print = '';
  await waitFor(async () => {
    print = (await a.browser.getWindowHandles()).find((h) => h !== main) ?? '';
    return print !== '';
  }, 'the print window');
  await a.browser.switchToWindow(print);
  await shown(a, '#content');
  return { main, print };
}

/** Waits until every picture of the booklet is loaded, so that the PDF holds what a teacher would print. */
export async function picturesLoaded(a: RunningApp): Promise<void> {
  await waitFor(
    async () =>
      a.browser.execute(() =>
        [...document.querySelectorAll('#content img')].every((i) => (i as HTMLImageElement).complete && (i as HTMLImageElement).naturalWidth > 0),
      ),
    'the pictures loaded',
  );
}

/** Waits until the PDF of the print seam is whole and the print window's "Imprimer" has stopped spinning. */
export async function printedPdf(a: RunningApp, pdf: string): Promise<void> {
  await waitFor(async () => {
    if (!existsSync(pdf) || statSync(pdf).size === 0) return false;
    try {
      execFileSync('pdfinfo', [pdf], { stdio: 'ignore' });
      return !(await a.browser.execute(() => document.querySelector('#print-controls .print .q-spinner') !== null));
    } catch {
      return false;
    }
    // A booklet of 60 pictures takes a while on a loaded machine.
  }, 'the PDF', 1800);
}

/** Presses the print window's "Imprimer" and waits for the PDF to be whole. */
export async function printToPdf(a: RunningApp, pdf: string): Promise<void> {
  await click(a, '#print-controls .print');
  await printedPdf(a, pdf);
}

export function pdfInfo(pdf: string): { pages: number; pageSizes: string[] } {
  const out = execFileSync('pdfinfo', ['-f', '1', '-l', '999', pdf], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(out)![1]);
  const pageSizes = [...out.matchAll(/^Page\s+\d+ size:\s+([\d.]+ x [\d.]+)/gm)].map((m) => m[1]);
  return { pages, pageSizes };
}
