// Total resident memory of the program's processes (host and web engine)
// with a pupil's page open on the one-year folder, against the bare WebKitGTK
// window of the start-up benchmark, alternated in the same run. The program
// is driven to the pupil's page by WebKitWebDriver, as the end-to-end suites
// drive it; the driver's own process is not counted.
import { spawn } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { runnerImport } from 'vite';
import { copyHome, dataLayer, figure, homeEnv, makeHome, median, root, scratchFolder, removeFolder } from './folders.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const settleMs = 2000;
const { bigBookletMemory, programWithPupilPage, treeResidentKb } = (await runnerImport(join(root, 'bench/memory.ts'))).module;

/** The reference window's processes, measured `settleMs` after its first frame. */
function referenceKb(home) {
  return new Promise((done, fail) => {
    const child = spawn(join(root, 'build/bench/startup_reference'), ['--stay'], {
      env: { ...process.env, ...homeEnv(home) },
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    child.stdout.on('data', (chunk) => {
      if (!chunk.toString().includes('first-frame')) return;
      setTimeout(() => {
        const kb = treeResidentKb(child.pid);
        child.on('exit', () => done(kb));
        child.kill('SIGTERM');
      }, settleMs);
    });
    child.on('error', fail);
  });
}

async function pupilPageFigure(scratch) {
  const oneYear = await makeHome(join(scratch, 'one-year'), new Date().getFullYear(), false);
  const ours = [];
  const reference = [];
  for (let i = 0; i < runs; i++) {
    reference.push(await referenceKb(join(scratch, `ref-${i}`)));
    const home = copyHome(oneYear.home, join(scratch, `year-${i}`), { pictures: true });
    ours.push(await programWithPupilPage(home, 'Adam 01', settleMs));
  }
  figure('memory (pupil page open, all processes)', median(ours) / 1024, median(reference) / 1024, 'MB', 0);
}

const scratch = scratchFolder();
try {
  // BENCH_BIG_BOOKLET_ONLY=1 measures the largest booklet alone.
  if (!process.env.BENCH_BIG_BOOKLET_ONLY) await pupilPageFigure(scratch);

  // The largest booklet: 400 skills, 200 pictures, laid out and printed.
  const big = join(scratch, 'big');
  await (await dataLayer()).makeBigPrintFolder(big, 400, 200);
  const printed = [];
  for (let i = 0; i < runs; i++) printed.push(await bigBookletMemory(big, 'Léa Martin', join(scratch, 'big.pdf')));
  const at = (key) => median(printed.map((p) => p[key]));
  const pdfMb = (statSync(join(scratch, 'big.pdf')).size / 1e6).toFixed(1);
  console.log(
    `big booklet (400 skills, 200 pictures, ${printed[0].pages} pages, ${pdfMb} MB): peak ${(at('peakKb') / 1024).toFixed(0)} MB (all processes; ` +
      `${(at('laidOutPeakKb') / 1024).toFixed(0)} MB before printing; proportional ${(at('peakProportionalKb') / 1024).toFixed(0)} MB, ` +
      `${(at('laidOutPeakProportionalKb') / 1024).toFixed(0)} MB before printing), ` +
      `longest pause of the print window ${at('longestPauseMs').toFixed(0)} ms (${at('layoutPauseMs').toFixed(0)} ms while laying out, ${at('printPauseMs').toFixed(0)} ms while printing), ` +
      `laid out in ${at('layoutMs').toFixed(0)} ms, printed in ${at('printMs').toFixed(0)} ms`,
  );
  if (process.env.BENCH_DETAIL) {
    console.log(`  each run: ${printed.map((p) => `peak ${(p.peakKb / 1024).toFixed(0)} MB, pause ${p.longestPauseMs} ms`).join('; ')}`);
    const peaks = Object.entries(printed.at(-1).peakByProcessKb).map(([name, kb]) => `${name} ${(kb / 1024).toFixed(0)} MB`);
    console.log(`  peak of each process: ${peaks.join(', ')}`);
    const last = printed.at(-1);
    const mb = (kb) => (kb / 1024).toFixed(0);
    console.log(`  with the pupil page open: ${Object.entries(last.pupilPageKb).map(([name, kb]) => `${name} ${mb(kb)} MB`).join(', ')}`);
    const shares = Object.entries(last.atPeakKb).map(([name, kb]) => {
      const p = last.atPeakParts[name];
      return `${name} ${mb(kb)} MB (own ${mb(p.anonymousKb)}, files ${mb(p.filesKb)}, shared ${mb(p.sharedKb)})`;
    });
    console.log(`  at the peak (${last.peakAtMs} ms after "Imprimer", laid out at ${last.layoutMs} ms): ${shares.join(', ')}`);
  }
} finally {
  removeFolder(scratch);
}
