// One program per user, on the real program under Xvfb: a second start (a
// double click too many) shows the running window and ends without touching
// anything; two starts at once leave one program; the program's own relaunch
// (after a restore or a data move) still ends with one program running.
import { spawn, spawnSync, type SpawnSyncReturns } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { APP_BINARY, isRunning, startApp, topLevelWindows, waitFor, type RunningApp } from './support/app';
import { holdsOpen, homeLeft, instancesIn, relaunchedOn, stopRelaunched } from './support/relaunch';

let app: RunningApp | null = null;
const homes: string[] = [];
const started: number[] = [];

afterEach(async () => {
  await app?.stop();
  app = null;
  await stopRelaunched();
  for (const pid of started.splice(0)) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      /* already gone */
    }
  }
  for (const home of homes.splice(0)) {
    await homeLeft(home);
    rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
});

/** What a teacher's start on `home` sees: the program's directories there, no driver, no automation. */
function teacherEnv(home: string): Record<string, string> {
  return {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    DISPLAY: process.env.DISPLAY ?? '',
    XAUTHORITY: process.env.XAUTHORITY ?? '',
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: join(home, 'tmp'),
    TMPDIR: join(home, 'tmp'),
    LANG: 'C.UTF-8',
  };
}

/** Starts the program once more on `home` and waits for it to end (a hung start is killed and fails). */
function startAgain(home: string): SpawnSyncReturns<string> {
  return spawnSync(APP_BINARY, [], { env: teacherEnv(home), encoding: 'utf8', timeout: 60000 });
}

const SHOWN = 'Tamarel is already running; its window was shown';

async function startPageShown(a: RunningApp): Promise<void> {
  await waitFor(async () => (await a.browser.$('#app').getHTML()).length > 40, 'the start page');
}

/** The first run has settled: the database is open and the settings written. */
async function firstRunDone(a: RunningApp, pid: number): Promise<void> {
  await waitFor(
    () => existsSync(join(a.configDir, 'settings.json')) && holdsOpen(pid, join(a.configDir, 'data.sqlite')),
    'the first run to finish',
  );
}

describe('one instance', () => {
  it('a second start shows the running window and ends: one program, one window, its page still answering', async () => {
    app = await startApp();
    homes.push(app.home);
    await startPageShown(app);
    const pid = app.pid()!;
    await firstRunDone(app, pid);
    const log = join(app.configDir, 'logs', 'Tamarel.log');
    const logBefore = readFileSync(log, 'utf8');

    const second = startAgain(app.home);
    expect(second.status).toBe(0);
    expect(second.stdout).toContain(SHOWN);

    expect(instancesIn(app.home)).toEqual([pid]);
    expect(topLevelWindows().map((w) => w.name)).toEqual(['Tamarel']);
    expect(await app.call('getAppVersion')).toEqual({ ok: '1.2.2' });
    // The second start wrote nothing, not even to the log (whose size rule could have emptied it).
    expect(readFileSync(log, 'utf8')).toBe(logBefore);
  });

  it('two starts at once on a fresh home leave one program with one window', async () => {
    const home = mkdtempSync(join(tmpdir(), 'tamarel-e2e-'));
    homes.push(home);
    mkdirSync(join(home, 'tmp'), { recursive: true });
    const exits: (number | null)[] = [];
    const children = [0, 1].map(() => {
      const child = spawn(APP_BINARY, [], { env: teacherEnv(home), stdio: 'ignore' });
      if (child.pid) started.push(child.pid);
      child.on('exit', (code) => exits.push(code));
      return child;
    });
    await waitFor(() => exits.length === 1, 'one of the two starts to end');
    expect(exits).toEqual([0]);
    const survivor = children.find((c) => c.exitCode === null)!;
    const folder = join(home, 'config', 'fr.tamarel-app');
    await waitFor(() => holdsOpen(survivor.pid!, join(folder, 'data.sqlite')), 'the remaining program on its data');
    await waitFor(() => topLevelWindows().length > 0, 'the window');
    expect(topLevelWindows().map((w) => w.name)).toEqual(['Tamarel']);
    expect(instancesIn(home)).toEqual([survivor.pid]);
  });

  it('the program started again by itself waits for its predecessor and then answers later starts', async () => {
    app = await startApp();
    const a = app;
    homes.push(a.home);
    await startPageShown(a);
    const pid = a.pid()!;
    await firstRunDone(a, pid);

    // The relaunch ends this instance: its call is never answered.
    void a.call('relaunch').catch(() => undefined);
    const next = await relaunchedOn(a, pid, a.configDir);
    expect(isRunning(pid)).toBe(false);

    const later = startAgain(a.home);
    expect(later.status).toBe(0);
    expect(later.stdout).toContain(SHOWN);
    expect(instancesIn(a.home)).toEqual([next]);
  });
});
