// Where the user's data lives, and the two JSON files kept outside the
// database: "config.json" in the application configuration directory (which
// folder holds the data) and "settings.json" in the data folder.
import { createDir, exists, renameFile, writeTextFile } from '../host/fs';
import { appConfigDir, join, sep } from '../host/path';
import { CONFIG_FILE, SETTINGS_FILE, defaultSettings } from './constants';
import type { Settings } from './types';

/** The local date as year-month-day, such as "2026-12-15". */
export function dayOf(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

// Far more than a folder ever holds: a bound that only a fault would reach.
const MAX_KEPT_COPIES = 1000;

export class DataFolder {
  private static dataPath = '';

  private constructor() {}

  /** The data folder, ending with the separator once set; empty before. */
  static getDataPath(): string {
    return DataFolder.dataPath;
  }

  static setDataPath(path: string): void {
    DataFolder.dataPath = path.endsWith(sep) ? path : path + sep;
  }

  /** Creates data folder + `sub` and every missing parent. */
  static async createDirectory(sub = ''): Promise<void> {
    let path = DataFolder.dataPath + sub;
    if (path.endsWith(sep)) path = path.slice(0, -sep.length);
    await createDir(path, { recursive: true });
  }

  /** The absolute path of a file kept in the data folder, such as a picture's relative path. */
  static getFilePath(name: string, sub?: string): string {
    return sub === undefined ? DataFolder.dataPath + name : DataFolder.dataPath + sub + sep + name;
  }

  /**
   * Points "config.json" at `path`, or at the application configuration
   * directory itself when none is given. Completes with the folder written.
   */
  static async initConfigFile(path?: string): Promise<string> {
    const configDir = await appConfigDir();
    const dataPath = path ?? configDir;
    await writeTextFile(await join(configDir, CONFIG_FILE), JSON.stringify({ dataPath }));
    return dataPath;
  }

  static async initSettingsFile(folder: string): Promise<boolean> {
    await DataFolder.saveSettingsFile(folder, defaultSettings());
    return true;
  }

  static async saveSettingsFile(folder: string, settings: Settings): Promise<void> {
    await writeTextFile(await join(folder, SETTINGS_FILE), JSON.stringify(settings));
  }

  /**
   * Renames the damaged file `name` of `folder` to a dated name beside it,
   * such as "settings.json.endommagé-2026-12-15", so that nothing written
   * later replaces it. A name already taken gets a counter ("…-2", "…-3"):
   * an older kept copy is never overwritten. Completes with the new name.
   */
  static async keepDamagedFile(folder: string, name: string, today = new Date()): Promise<string> {
    const kept = `${name}.endommagé-${dayOf(today)}`;
    for (let copy = 1; copy <= MAX_KEPT_COPIES; copy++) {
      const candidate = copy === 1 ? kept : `${kept}-${copy}`;
      const path = await join(folder, candidate);
      if (await exists(path)) continue;
      await renameFile(await join(folder, name), path);
      return candidate;
    }
    throw new Error(`no free name beside ${name} in ${folder}`);
  }
}
