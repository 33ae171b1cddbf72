// Start-up: time from exec to a first frame, for `tamarel` and for a bare
// WebKitGTK window showing a trivial page from a custom scheme (the
// reference), alternated in the same run so both see the same machine load:
//   startup            no data yet, to the first frame of the start page;
//   startup_classroom  the one-year folder, to the first frame of the
//                      classroom page with its skills tree;
//   startup_first      the very first start on the machine: home and caches
//                      empty, to the first frame of the start page.
// The first two are the starts a teacher sees every day: each side keeps its
// own cache folder, filled by one start made before the measured ones, as a
// teacher's user account keeps it. The graphics driver's shader cache lives
// there, and under software OpenGL compiling the shaders of a first frame
// costs more than the whole rest of a start.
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
      // The next run must not meet this one: a start that finds the program
      // still running shows its window instead of starting.
      child.once('exit', () => done({ ms, steps }));
      child.kill('SIGTERM');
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
  const reference = join(root, 'build/bench/startup_reference');
  const tamarel = join(root, 'build/tamarel');
  const startPage = { TAMAREL_BENCH_FIRST_FRAME: '1' };
  const classroomPage = { TAMAREL_BENCH_FIRST_FRAME: CLASSROOM_PAGE };
  // A new home whose cache folder is `cache`, shared between the homes of one side.
  const homeWithCache = (home, cache) => {
    mkdirSync(home, { recursive: true });
    return { ...homeEnv(home), XDG_CACHE_HOME: cache };
  };
  const referenceCache = join(scratch, 'cache-reference');
  const ourCache = join(scratch, 'cache-tamarel');
  await timeToFirstFrame(reference, homeWithCache(join(scratch, 'warm-reference'), referenceCache));
  await timeToFirstFrame(tamarel, { ...homeWithCache(join(scratch, 'warm-tamarel'), ourCache), ...startPage });
  const warmYear = copyHome(oneYear.home, join(scratch, 'warm-year'), { pictures: true });
  await timeToFirstFrame(tamarel, { ...homeWithCache(warmYear, ourCache), ...classroomPage });

  const samples = { reference: [], start: [], classroom: [], firstReference: [], first: [] };
  for (let i = 0; i < runs; i++) {
    samples.reference.push(await timeToFirstFrame(reference, homeWithCache(join(scratch, `ref-${i}`), referenceCache)));
    samples.start.push(
      await timeToFirstFrame(tamarel, { ...homeWithCache(join(scratch, `start-${i}`), ourCache), ...startPage }),
    );
    const home = copyHome(oneYear.home, join(scratch, `year-${i}`), { pictures: true });
    samples.classroom.push(await timeToFirstFrame(tamarel, { ...homeWithCache(home, ourCache), ...classroomPage }));
    samples.firstReference.push(await timeToFirstFrame(reference, homeEnv(join(scratch, `first-ref-${i}`))));
    const first = join(scratch, `first-${i}`);
    mkdirSync(first);
    samples.first.push(await timeToFirstFrame(tamarel, { ...homeEnv(first), ...startPage }));
  }
  const ms = (name) => median(samples[name].map((s) => s.ms));
  figure('startup (start page, caches kept from an earlier start)', ms('start'), ms('reference'), 'ms', 0);
  figure('startup_classroom (one-year folder, classroom page)', ms('classroom'), ms('reference'), 'ms', 0);
  figure('startup_first (first start: empty home and caches, start page)', ms('first'), ms('firstReference'), 'ms', 0);
  detail('startup_reference', samples.reference);
  detail('startup', samples.start);
  detail('startup_classroom', samples.classroom);
  detail('startup_first_reference', samples.firstReference);
  detail('startup_first', samples.first);
} finally {
  removeFolder(scratch);
}
