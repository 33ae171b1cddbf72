// Figure 7: the booklet of a pupil with every "Grande section" skill
// validated (137) and 60 pictures, printed to a PDF through the print seam.
// There is no reference: the line gives the time, the pages and the size.
// BENCH_PDF=/abs/file.pdf keeps the last PDF, to look at its pages.
//
// Then "class_booklets": a class of 25 pupils, each with a full booklet and
// 20 photos, written to PDFs by "Carnets de la classe" (the print window
// loaded once for the class), against 25 times one of those pupils' booklet
// made alone from the pupil page, measured in the same session, alternated.
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { runnerImport } from 'vite';
import { dataLayer, figure, median, removeFolder, root, scratchFolder } from './folders.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const PICTURES = 60;
const CLASS_PUPILS = 25;
const CLASS_PICTURES = 20;
const { printBooklet, printClass } = (await runnerImport(join(root, 'bench/print.ts'))).module;

const scratch = scratchFolder();
try {
  const home = join(scratch, 'home');
  await (await dataLayer()).makePrintFolder(home, PICTURES);
  const pdf = join(scratch, 'booklet.pdf');
  const { times, pages, bytes } = await printBooklet(home, 'Léa Martin', pdf, runs);
  if (process.env.BENCH_PDF) copyFileSync(pdf, process.env.BENCH_PDF);
  console.log(`booklet to PDF: ${median(times).toFixed(0)} ms (${pages} pages, ${(bytes / 1e6).toFixed(1)} MB)`);

  const classHome = join(scratch, 'class');
  const layer = await dataLayer();
  await layer.makeClassPrintFolder(classHome, CLASS_PUPILS, CLASS_PICTURES);
  const folder = join(scratch, 'carnets');
  mkdirSync(folder);
  const pupil = layer.classPupilName(0);
  // One run unless asked for more: a run is already 25 booklets.
  const classRuns = Number(process.env.BENCH_RUNS ?? 1);
  const { ours, single, files } = await printClass(classHome, folder, pupil, join(scratch, 'single.pdf'), classRuns);
  if (files.length !== CLASS_PUPILS) throw new Error(`${files.length} booklets written instead of ${CLASS_PUPILS}`);
  figure('class_booklets', median(ours), CLASS_PUPILS * median(single), 'ms', 0);
} finally {
  removeFolder(scratch);
}
