// Start-up: time from exec to the first frame of the start page, for
// `tamarel` and for a bare WebKitGTK window (the reference), alternated in
// the same run so both see the same machine load. Prints the median ratio.
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = resolve(import.meta.dirname, '..');
const runs = Number(process.env.BENCH_RUNS ?? 9);

function timeToFirstFrame(binary, env) {
  return new Promise((done, fail) => {
    const start = process.hrtime.bigint();
    const child = spawn(binary, [], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'ignore'] });
    let seen = false;
    child.stdout.on('data', (chunk) => {
      if (!seen && chunk.toString().includes('first-frame')) {
        seen = true;
        const ms = Number(process.hrtime.bigint() - start) / 1e6;
        child.kill('SIGTERM');
        done(ms);
      }
    });
    child.on('exit', () => seen || fail(new Error(`${binary} exited before its first frame`)));
    setTimeout(() => seen || (child.kill('SIGKILL'), fail(new Error(`${binary}: no first frame`))), 60000);
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ours = [];
const reference = [];
for (let i = 0; i < runs; i++) {
  const home = mkdtempSync(join(tmpdir(), 'tamarel-bench-'));
  const env = { HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data') };
  reference.push(await timeToFirstFrame(join(root, 'build/bench/startup_reference'), env));
  ours.push(await timeToFirstFrame(join(root, 'build/tamarel'), { ...env, TAMAREL_BENCH_FIRST_FRAME: '1' }));
}
const o = median(ours);
const r = median(reference);
console.log(`startup: ours ${o.toFixed(0)} ms, reference ${r.toFixed(0)} ms, ratio ${(o / r).toFixed(2)}`);
