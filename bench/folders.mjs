// Generated data folders for the benchmarks: made once per run through the
// data layer (bench/tenYears.ts), then copied for each measured run so that
// every run starts from the same files.
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { runnerImport } from 'vite';

export const root = resolve(import.meta.dirname, '..');
// The bench's modules are ES modules: the runner's path is given, not derived.
process.env.TAMAREL_CMD ??= join(root, 'build/tamarel-cmd');

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Prints one figure in the form every benchmark uses. */
export function figure(name, ours, reference, unit = 'ms', digits = 1) {
  console.log(
    `${name}: ours ${ours.toFixed(digits)} ${unit}, reference ${reference.toFixed(digits)} ${unit}, ratio ${(ours / reference).toFixed(2)}`,
  );
}

/** A new session of the data layer: each import is a new module graph, with its own database. */
export const dataLayer = async () => (await runnerImport(join(root, 'bench/dataLayer.ts'))).module;

/** The environment that makes `home` the program's home, as the tests give it. */
export const homeEnv = (home) => ({
  HOME: home,
  XDG_CONFIG_HOME: join(home, 'config'),
  XDG_DATA_HOME: join(home, 'data'),
  XDG_CACHE_HOME: join(home, 'cache'),
  TMPDIR: home,
});

export function scratchFolder() {
  return mkdtempSync(join(tmpdir(), 'tamarel-bench-'));
}

/** Removes `folder`, again while a program just stopped may still be writing its caches there. */
export function removeFolder(folder) {
  rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
}

/** Makes `home` hold one school year, or ten with `tenYears`; completes with the folder's facts and its home. */
export async function makeHome(home, year, tenYears) {
  return { ...(await (await dataLayer()).makeFolder(home, year, tenYears)), home };
}

const relocated = (path, from, to) => (path.startsWith(from) ? to + path.slice(from.length) : path);

/** The database file of `folder` (made by makeHome) in its copy `home`. */
export const databaseIn = (home, folder) => join(relocated(folder.dataPath, folder.home, home), 'data.sqlite');

/**
 * Copies `home` to `copy`, its "config.json" pointing at the copy's own data
 * folder; the pictures only when asked, since most steps never read them.
 */
export function copyHome(home, copy, { pictures = false } = {}) {
  cpSync(home, copy, { recursive: true, filter: (path) => pictures || !path.includes('/pictures/') });
  for (const entry of readdirSync(join(copy, 'config'), { recursive: true })) {
    if (!entry.endsWith('config.json')) continue;
    const file = join(copy, 'config', entry);
    const config = JSON.parse(readFileSync(file, 'utf8'));
    config.dataPath = relocated(config.dataPath, home, copy);
    writeFileSync(file, JSON.stringify(config));
  }
  return copy;
}
