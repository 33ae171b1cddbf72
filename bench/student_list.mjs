// A pasted list of 30 pupils on a "Grande section" classroom, through the
// data layer and the real command runner: on a ten-year data folder (ours)
// against a fresh one (the reference), alternated in the same run. Prints
// the medians and their ratio; a ratio near 1 means the years kept cost
// nothing when pupils are added.
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { runnerImport } from 'vite';

const root = resolve(import.meta.dirname, '..');
const runs = Number(process.env.BENCH_RUNS ?? 5);
const year = new Date().getFullYear();
// The bench's modules are ES modules: the runner's path is given, not derived.
process.env.TAMAREL_CMD ??= join(root, 'build/tamarel-cmd');

// Each import is a new module graph: a new data layer with its own database.
const step = async () => (await runnerImport(join(root, 'bench/studentList.ts'))).module;

const template = mkdtempSync(join(tmpdir(), 'tamarel-bench-years-'));
const rows = await (await step()).prepareTenYears(template, year - 1);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ours = [];
const reference = [];
const homes = [template];
for (let i = 0; i < runs; i++) {
  const fresh = mkdtempSync(join(tmpdir(), 'tamarel-bench-fresh-'));
  const years = mkdtempSync(join(tmpdir(), 'tamarel-bench-years-'));
  cpSync(template, years, { recursive: true });
  homes.push(fresh, years);
  reference.push(await (await step()).timeStudentList(fresh, year));
  ours.push(await (await step()).timeStudentList(years, year));
}
for (const home of homes) rmSync(home, { recursive: true, force: true });

const o = median(ours);
const r = median(reference);
console.log(
  `student_list (30 pupils, ten years = ${rows} pupil-skill rows vs fresh): ours ${o.toFixed(0)} ms, reference ${r.toFixed(0)} ms, ratio ${(o / r).toFixed(2)}`,
);
