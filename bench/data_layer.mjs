// The data layer through the real bridge (tamarel-cmd), at the scale of one
// school year and of ten, with every reference measured in the same run:
//   store_bridge   a 30-pupil classroom created, against the same statements
//                  replayed with the SQLite C API (sql_replay);
//   ten_years_*    the same creation and the everyday operations on the
//                  ten-year folder, against the one-year folder;
//   keystroke      one comment keystroke saved (median of 200), against the
//                  same UPDATE with the C API and the same durability.
// Runs alternate between the two sides so that both see the same load.
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { runnerImport } from 'vite';

const root = resolve(import.meta.dirname, '..');
const runs = Number(process.env.BENCH_RUNS ?? 5);
const keystrokes = 200;
const year = new Date().getFullYear();
// The bench's modules are ES modules: the runner's path is given, not derived.
process.env.TAMAREL_CMD ??= join(root, 'build/tamarel-cmd');
const replayBinary = process.env.SQL_REPLAY ?? join(root, 'build/bench/sql_replay');

// Each import is a new module graph: a new data layer with its own database.
const session = async () => (await runnerImport(join(root, 'bench/dataLayer.ts'))).module;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sum = (xs) => xs.reduce((a, b) => a + b, 0);
const scratch = mkdtempSync(join(tmpdir(), 'tamarel-bench-data-'));
let copies = 0;

/** A copy of `home` whose "config.json" names the copy's own data folder. */
function copyOf(home) {
  const copy = join(scratch, `home-${copies++}`);
  // The measured operations never read the pictures.
  cpSync(home, copy, { recursive: true, filter: (path) => !path.includes('/pictures/') });
  for (const entry of readdirSync(join(copy, 'config'), { recursive: true })) {
    if (!entry.endsWith('config.json')) continue;
    const file = join(copy, 'config', entry);
    const config = JSON.parse(readFileSync(file, 'utf8'));
    config.dataPath = relocated(config.dataPath, home, copy);
    writeFileSync(file, JSON.stringify(config));
  }
  return copy;
}

const relocated = (path, from, to) => (path.startsWith(from) ? to + path.slice(from.length) : path);

/** The C API's milliseconds for each of `calls`, run on a copy of `database`. */
function replay(database, calls) {
  const copy = join(scratch, `replay-${copies++}.sqlite`);
  copyFileSync(database, copy);
  const list = join(scratch, `calls-${copies++}.json`);
  writeFileSync(list, JSON.stringify(calls));
  const out = execFileSync(replayBinary, [copy, list], { encoding: 'utf8' });
  return JSON.parse(out);
}

function line(name, ours, reference, unit = 'ms', digits = 1) {
  console.log(
    `${name}: ours ${ours.toFixed(digits)} ${unit}, reference ${reference.toFixed(digits)} ${unit}, ratio ${(ours / reference).toFixed(2)}`,
  );
}

try {
  const oneYear = join(scratch, 'one-year');
  const tenYears = join(scratch, 'ten-years');
  const one = { ...(await (await session()).makeFolder(oneYear, year, false)), home: oneYear };
  const ten = { ...(await (await session()).makeFolder(tenYears, year, true)), home: tenYears };
  const databaseOf = (home, info) => join(relocated(info.dataPath, info.home, home), 'data.sqlite');

  // Creation: ours on both folders, the C API on the one-year folder.
  const created = { one: [], ten: [], direct: [] };
  for (let i = 0; i < runs; i++) {
    const a = copyOf(oneYear);
    const before = join(scratch, `before-${copies++}.sqlite`);
    copyFileSync(databaseOf(a, one), before);
    const run = await (await session()).timeClassroomCreation(a, year);
    created.one.push(run.ms);
    created.direct.push(sum(replay(before, run.calls)));
    created.ten.push((await (await session()).timeClassroomCreation(copyOf(tenYears), year)).ms);
  }
  line(`store_bridge (30-pupil "Grande section" classroom created, data layer and bridge vs C API)`, median(created.one), median(created.direct));
  line(
    `ten_years_create_classroom (${ten.rows} vs ${one.rows} pupil-skill rows)`,
    median(created.ten),
    median(created.one),
  );

  // Everyday operations: medians of rounds within a session, then of runs.
  const rounds = 9;
  const ops = { one: [], ten: [] };
  for (let i = 0; i < runs; i++) {
    ops.one.push(await (await session()).timeOperations(copyOf(oneYear), one, rounds));
    ops.ten.push(await (await session()).timeOperations(copyOf(tenYears), ten, rounds));
  }
  for (const name of Object.keys(ops.one[0])) {
    line(`ten_years_${name}`, median(ops.ten.map((o) => o[name])), median(ops.one.map((o) => o[name])), 'ms', 2);
  }

  // Keystrokes on the one-year folder.
  const typed = await (await session()).timeKeystrokes(copyOf(oneYear), one, keystrokes);
  const direct = replay(databaseOf(oneYear, one), typed.calls);
  line(`keystroke (comment saved, median of ${keystrokes})`, median(typed.times), median(direct), 'ms', 2);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
