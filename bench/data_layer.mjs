// The data layer through the real bridge (tamarel-cmd), at the scale of one
// school year and of ten, with every reference measured in the same run:
//   store_bridge   a 30-pupil classroom created, against the same statements
//                  replayed with the SQLite C API (sql_replay);
//   ten_years_*    the same creation and the everyday operations on the
//                  ten-year folder, against the one-year folder;
//   keystroke      one comment keystroke saved (median of 200), against the
//                  same UPDATE with the C API and the same durability;
//   class_grid     the class grid of the 30-pupil classroom opened (every
//                  cell read, pupils ordered, counts made), against the same
//                  statements' rows read with the C API.
// Runs alternate between the two sides so that both see the same load.
import { execFileSync } from 'node:child_process';
import { copyFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { copyHome, dataLayer, databaseIn, figure, makeHome, median, root, scratchFolder, removeFolder } from './folders.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 5);
const keystrokes = 200;
const rounds = 15;
const year = new Date().getFullYear();
const replayBinary = join(root, 'build/bench/sql_replay');

const sum = (xs) => xs.reduce((a, b) => a + b, 0);
const scratch = scratchFolder();
let copies = 0;
const copyOf = (home) => copyHome(home, join(scratch, `home-${copies++}`));

/** The C API's milliseconds for each of `calls`, run on a copy of `database`. */
function replay(database, calls) {
  const copy = join(scratch, `replay-${copies++}.sqlite`);
  copyFileSync(database, copy);
  const list = join(scratch, `calls-${copies++}.json`);
  writeFileSync(list, JSON.stringify(calls));
  return JSON.parse(execFileSync(replayBinary, [copy, list], { encoding: 'utf8' }));
}

try {
  const one = await makeHome(join(scratch, 'one-year'), year, false);
  const ten = await makeHome(join(scratch, 'ten-years'), year, true);

  // Creation: ours on both folders, the C API on the one-year folder.
  const created = { one: [], ten: [], direct: [] };
  for (let i = 0; i < runs; i++) {
    const home = copyOf(one.home);
    const before = join(scratch, `before-${copies++}.sqlite`);
    copyFileSync(databaseIn(home, one), before);
    const run = await (await dataLayer()).timeClassroomCreation(home, year);
    created.one.push(run.ms);
    created.direct.push(sum(replay(before, run.calls)));
    created.ten.push((await (await dataLayer()).timeClassroomCreation(copyOf(ten.home), year)).ms);
  }
  figure('store_bridge (30-pupil "Grande section" classroom created, data layer and bridge vs C API)', median(created.one), median(created.direct));
  figure(`ten_years_create_classroom (${ten.rows} vs ${one.rows} pupil-skill rows)`, median(created.ten), median(created.one));

  // Everyday operations: medians of rounds within a session, then of runs.
  const ops = { one: [], ten: [] };
  for (let i = 0; i < runs; i++) {
    ops.one.push(await (await dataLayer()).timeOperations(copyOf(one.home), one, rounds));
    ops.ten.push(await (await dataLayer()).timeOperations(copyOf(ten.home), ten, rounds));
  }
  for (const name of Object.keys(ops.one[0])) {
    figure(`ten_years_${name}`, median(ops.ten.map((o) => o[name])), median(ops.one.map((o) => o[name])), 'ms', 2);
  }

  // Keystrokes on the one-year folder; the C API replays them on the same file as it was.
  const typed = await (await dataLayer()).timeKeystrokes(copyOf(one.home), one, keystrokes);
  const direct = replay(databaseIn(one.home, one), typed.calls);
  figure(`keystroke (comment saved, median of ${keystrokes})`, median(typed.times), median(direct), 'ms', 2);

  // The class grid on the one-year folder; the C API reads the same rows in one process, warm as ours.
  const grid = { ours: [], direct: [] };
  for (let i = 0; i < runs; i++) {
    const opened = await (await dataLayer()).timeClassGrid(copyOf(one.home), one, rounds);
    const times = replay(databaseIn(one.home, one), opened.calls.flat());
    let next = 0;
    grid.ours.push(median(opened.times));
    grid.direct.push(median(opened.calls.map((calls) => sum(times.slice(next, (next += calls.length))))));
  }
  figure('class_grid (30 pupils × 137 "Grande section" skills opened, data layer and bridge vs C API)', median(grid.ours), median(grid.direct), 'ms', 2);
} finally {
  removeFolder(scratch);
}
