// What the end-to-end suites do around the running program: prepare its
// data folder beforehand as an earlier start would have, wait for what it
// shows, read its texts and keep screenshots for a person to look at (in
// TAMAREL_SCREENSHOTS, or the system's temporary folder).
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { vi } from 'vitest';
import type { BridgeValue } from '@ui/data/SqlConnection';
import { startCmd, type CmdProcess } from '../../ui/support/cmdTransport';
import { MemoryConfigStore } from '../../ui/support/memoryConfigStore';
import { waitFor, type RunningApp } from './app';

export const SHOTS = process.env.TAMAREL_SCREENSHOTS ?? join(tmpdir(), 'tamarel-shots');
mkdirSync(SHOTS, { recursive: true });

export type Layer = {
  Database: typeof import('@ui/data/Database').Database;
  DataFolder: typeof import('@ui/data/DataFolder').DataFolder;
  defaultSettings: typeof import('@ui/data/constants').defaultSettings;
};

/**
 * A home whose data folder the data layer has set up, through the command
 * runner, as an earlier start of the program would have; `fill` adds data.
 */
export async function preparedHome(
  fill: (layer: Layer) => Promise<void>,
  home = mkdtempSync(join(tmpdir(), 'tamarel-e2e-')),
): Promise<string> {
  const cmd = startCmd({ HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data') });
  try {
    vi.resetModules();
    (await import('@ui/host/transport')).setTransport(cmd);
    const { loadConfig } = await import('@ui/data/config');
    const { Database } = await import('@ui/data/Database');
    const { DataFolder } = await import('@ui/data/DataFolder');
    const { defaultSettings } = await import('@ui/data/constants');
    const store = new MemoryConfigStore(defaultSettings());
    await loadConfig(store);
    await fill({ Database, DataFolder, defaultSettings });
  } finally {
    await cmd.close();
  }
  return home;
}

/**
 * Has the view paint a frame. On the test display the view now and then
 * stops getting frames for many seconds (no animation frame, a dialog's
 * fade-in held at its first step) until something asks for a picture of it;
 * a teacher's desktop keeps them coming. A snapshot is such a request.
 */
export async function paint(a: RunningApp): Promise<void> {
  await a.browser.takeScreenshot().catch(() => undefined);
}

export async function shown(a: RunningApp, selector: string): Promise<void> {
  let tries = 0;
  await waitFor(async () => {
    if (++tries % 30 === 0) await paint(a);
    return (await a.browser.$(selector).isExisting()) && a.browser.$(selector).isDisplayed();
  }, selector);
}

export async function shot(a: RunningApp, name: string): Promise<void> {
  // Two frames, so that what was just changed is painted; the snapshot paints one anyway when none comes.
  await a.browser.executeAsync((done: () => void) => {
    setTimeout(done, 1000);
    requestAnimationFrame(() => requestAnimationFrame(() => done()));
  });
  await a.browser.saveScreenshot(join(SHOTS, name));
}

/** The texts of the elements matching `selector`, in page order. */
export async function texts(a: RunningApp, selector: string): Promise<string[]> {
  return a.browser.execute(
    (s: string) => [...document.querySelectorAll(s)].map((e) => (e as HTMLElement).innerText.trim()),
    selector,
  );
}

export interface ProgramDatabase {
  select<T = Record<string, unknown>>(query: string, params?: BridgeValue[]): Promise<T[]>;
  close(): Promise<void>;
}

/**
 * The running program's database file, read through a command runner beside
 * the program. A read that meets the program's write lock waits and tries
 * again.
 */
export async function openProgramDatabase(a: RunningApp): Promise<ProgramDatabase> {
  const cmd: CmdProcess = startCmd({ HOME: a.home });
  (await import('@ui/host/transport')).setTransport(cmd);
  const { SqlConnection } = await import('@ui/data/SqlConnection');
  const connection = await SqlConnection.open(join(a.configDir, 'data.sqlite'), { disable_foreign_keys: true });
  return {
    async select<T>(query: string, params: BridgeValue[] = []): Promise<T[]> {
      for (let attempt = 0; ; attempt++) {
        try {
          return await connection.select<T>(query, params);
        } catch (e) {
          if (attempt === 50 || !/database is locked/.test(String(e))) throw e;
          await new Promise((r) => setTimeout(r, 100));
        }
      }
    },
    close: () => cmd.close(),
  };
}
