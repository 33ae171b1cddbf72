// Figure 7: the booklet of a pupil with every "Grande section" skill
// validated (137) and 60 pictures, printed to a PDF through the print seam.
// There is no reference: the line gives the time, the pages and the size.
// BENCH_PDF=/abs/file.pdf keeps the last PDF, to look at its pages.
import { copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { runnerImport } from 'vite';
import { dataLayer, median, removeFolder, root, scratchFolder } from './folders.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const PICTURES = 60;
const { printBooklet } = (await runnerImport(join(root, 'bench/print.ts'))).module;

const scratch = scratchFolder();
try {
  const home = join(scratch, 'home');
  await (await dataLayer()).makePrintFolder(home, PICTURES);
  const pdf = join(scratch, 'booklet.pdf');
  const { times, pages, bytes } = await printBooklet(home, 'Léa Martin', pdf, runs);
  if (process.env.BENCH_PDF) copyFileSync(pdf, process.env.BENCH_PDF);
  console.log(`booklet to PDF: ${median(times).toFixed(0)} ms (${pages} pages, ${(bytes / 1e6).toFixed(1)} MB)`);
} finally {
  removeFolder(scratch);
}
