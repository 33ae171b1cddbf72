// Start-up: time from exec to a first frame, for `tamarel` and for a bare
// WebKitGTK window showing a trivial page from a custom scheme (the
// reference), alternated in the same run so both see the same machine load:
//   startup            a fresh home, to the first frame of the start page;
//   startup_classroom  the one-year folder, to the first frame of the
//                      classroom page with its skills tree.
// With BENCH_DETAIL=1 it also prints where the program's time went: the
// medians of WebKit's own timing and of the page's Performance marks.
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { copyHome, figure, homeEnv, makeHome, median, root, scratchFolder, removeFolder } from './folders.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 9);
const CLASSROOM_PAGE = '.classroom-page .manage-skills';

/** Milliseconds from exec to the reported first frame, and the page's own timing (exec-relative). */
function timeToFirstFrame(binary, env) {
  return new Promise((done, fail) => {
    const spawned = Date.now();
    const start = process.hrtime.bigint();
    const child = spawn(binary, [], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = false;
    let text = '';
    let errors = '';
    child.stderr.on('data', (chunk) => (errors = (errors + chunk.toString()).slice(-2000)));
    child.stdout.on('data', (chunk) => {
      text += chunk.toString();
      const at = text.indexOf('first-frame');
      const end = text.indexOf('\n', at);
      if (seen || at < 0 || end < 0) return;
      seen = true;
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      const timing = JSON.parse(text.slice(at + 'first-frame'.length, end).trim() || '{}');
      const origin = timing.timeOrigin - spawned;
      const steps = { 'exec to navigation start': origin };
      for (const [name, value] of Object.entries(timing)) if (name !== 'timeOrigin') steps[name] = origin + value;
      child.kill('SIGTERM');
      done({ ms, steps });
    });
    child.on('exit', (code, signal) =>
      seen || fail(new Error(`${binary} exited before its first frame (${signal ?? code}): ${errors}`)),
    );
    setTimeout(() => seen || (child.kill('SIGKILL'), fail(new Error(`${binary}: no first frame`))), 60000);
  });
}

function detail(name, samples) {
  if (!process.env.BENCH_DETAIL) return;
  const names = [...new Set(samples.flatMap((s) => Object.keys(s.steps)))];
  const rows = names
    .map((n) => [n, median(samples.map((s) => s.steps[n]).filter((v) => v !== undefined))])
    .sort((a, b) => a[1] - b[1]);
  console.log(`${name} detail (ms from exec, medians): ${rows.map(([n, v]) => `${n} ${v.toFixed(0)}`).join(', ')}`);
}

const scratch = scratchFolder();
try {
  const year = new Date().getFullYear();
  const oneYear = await makeHome(join(scratch, 'one-year'), year, false);
  const reference = [];
  const start = [];
  const classroom = [];
  for (let i = 0; i < runs; i++) {
    const fresh = join(scratch, `fresh-${i}`);
    mkdirSync(fresh);
    reference.push(await timeToFirstFrame(join(root, 'build/bench/startup_reference'), homeEnv(join(scratch, 'ref'))));
    start.push(await timeToFirstFrame(join(root, 'build/tamarel'), { ...homeEnv(fresh), TAMAREL_BENCH_FIRST_FRAME: '1' }));
    const home = copyHome(oneYear.home, join(scratch, `year-${i}`), { pictures: true });
    classroom.push(await timeToFirstFrame(join(root, 'build/tamarel'), { ...homeEnv(home), TAMAREL_BENCH_FIRST_FRAME: CLASSROOM_PAGE }));
  }
  const r = median(reference.map((s) => s.ms));
  figure('startup (fresh home, start page)', median(start.map((s) => s.ms)), r, 'ms', 0);
  figure('startup_classroom (one-year folder, classroom page)', median(classroom.map((s) => s.ms)), r, 'ms', 0);
  detail('startup_reference', reference);
  detail('startup', start);
  detail('startup_classroom', classroom);
} finally {
  removeFolder(scratch);
}
