// The start-up sequence and the store actions around the data folder: find
// or create the data folder, convert the older layouts, create the database
// when there is none, import the legacy store once and load the settings.
import { exists, readTextFile, renameFile } from '../host/fs';
import { appConfigDir, join } from '../host/path';
import { AppError } from './AppError';
import {
  CONFIG_FILE,
  DATABASE_FILE,
  LEGACY_STORE_FILE,
  PICTURES_DIR,
  SETTINGS_FILE,
  completeSettings,
  defaultSettings,
} from './constants';
import { DataFolder } from './DataFolder';
import { Database } from './Database';
import { importLegacyClassrooms } from './legacyImport';
import type { Settings } from './types';

/** What the start-up sequence needs of the state store. */
export interface ConfigStore {
  readonly dataPath: string;
  readonly settings: Settings;
  setDataPath(path: string): void;
  setSettings(settings: Settings): void;
}

const INIT_FAILED = "Impossible d'initialiser la configuration";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Runs once when the main window opens, before any other data access. Fails
 * with an AppError (already shown), or with the host's error when the
 * application configuration directory cannot be resolved.
 */
export async function loadConfig(store: ConfigStore): Promise<void> {
  const appDir = await appConfigDir();
  DataFolder.setDataPath(appDir);
  let firstRun: boolean;
  try {
    firstRun = await readConfiguration(store, appDir);
  } catch (e) {
    console.error(e);
    throw new AppError(INIT_FAILED);
  }
  try {
    await openDataFolder(store, firstRun);
  } catch (e) {
    console.error(e);
    throw new AppError(INIT_FAILED);
  }
}

/** Settles the store's data path; tells whether this is a first run. */
async function readConfiguration(store: ConfigStore, appDir: string): Promise<boolean> {
  const configPath = await join(appDir, CONFIG_FILE);
  let config: unknown;
  try {
    config = JSON.parse(await readTextFile(configPath));
  } catch {
    config = undefined;
  }
  // A file that is missing, unreadable or not a JSON object starts afresh.
  // So does an unusable data path: an empty one would put the database at
  // the root of the file system.
  if (!isRecord(config) || ('dataPath' in config && (typeof config.dataPath !== 'string' || config.dataPath === ''))) {
    await setUpFirstRun(store);
    return true;
  }
  if (typeof config.dataPath === 'string') {
    store.setDataPath(config.dataPath);
    return false;
  }
  // An older version kept all its data in "config.json": it becomes the
  // legacy store, imported below, and "config.json" points at this folder.
  try {
    await renameFile(configPath, await join(appDir, LEGACY_STORE_FILE));
    store.setDataPath(await DataFolder.initConfigFile());
  } catch (e) {
    console.error(e);
    throw new AppError('Impossible de déplacer le fichier config.json');
  }
  return false;
}

// The data folder is the application configuration directory itself, which
// DataFolder still holds.
async function setUpFirstRun(store: ConfigStore): Promise<void> {
  try {
    await DataFolder.createDirectory(PICTURES_DIR);
  } catch (e) {
    console.error(e);
    throw new AppError('Problème dans la création du répertoire de base.');
  }
  let dataPath: string;
  try {
    dataPath = await DataFolder.initConfigFile();
  } catch (e) {
    console.error(e);
    throw new AppError("Problème d'initialisation du fichier de config.json");
  }
  store.setDataPath(dataPath);
  try {
    await DataFolder.initSettingsFile(dataPath);
  } catch (e) {
    console.error(e);
    throw new AppError("Problème d'initialisation du fichier settings.json");
  }
  store.setSettings(defaultSettings());
}

async function openDataFolder(store: ConfigStore, firstRun: boolean): Promise<void> {
  DataFolder.setDataPath(store.dataPath);
  const folder = DataFolder.getDataPath();

  let legacyClassrooms: unknown;
  if (!firstRun && !(await exists(await join(folder, DATABASE_FILE)))) {
    console.info('Migration à faire');
    let text = '';
    try {
      text = await readTextFile(await join(folder, LEGACY_STORE_FILE));
    } catch {
      text = '';
    }
    if (text.trim() !== '') {
      const legacy: unknown = JSON.parse(text);
      if (!isRecord(legacy)) throw new Error(`${LEGACY_STORE_FILE} is not a legacy store`);
      legacyClassrooms = legacy.classrooms;
      const settings = completeSettings(legacy.settings) ?? defaultSettings();
      store.setSettings(settings);
      await DataFolder.saveSettingsFile(folder, settings);
    }
  }

  const databasePath = await Database.initPath(folder);
  if (!(await exists(databasePath))) {
    const database = await Database.get();
    await database.createSchema();
  }

  if (legacyClassrooms !== undefined && legacyClassrooms !== null) {
    await importLegacyClassrooms(legacyClassrooms);
  }

  const settingsPath = await join(folder, SETTINGS_FILE);
  if (!firstRun && (await exists(settingsPath))) {
    let settings: Settings | null;
    try {
      settings = completeSettings(JSON.parse(await readTextFile(settingsPath)));
    } catch {
      settings = null;
    }
    if (settings) {
      store.setSettings(settings);
      return;
    }
  }
  // Missing or unusable settings: the defaults, written in the background.
  store.setSettings(defaultSettings());
  DataFolder.initSettingsFile(folder).catch((e) => console.error(e));
}

/**
 * Points "config.json" at another data folder. The running application keeps
 * the old folder; its caller relaunches at once.
 */
export async function updateDataPath(store: ConfigStore, path: string): Promise<void> {
  store.setDataPath(path);
  await DataFolder.initConfigFile(path);
}

/** Writes the store's settings to the data folder's "settings.json". */
export function saveSettings(store: ConfigStore): Promise<void> {
  return DataFolder.saveSettingsFile(store.dataPath, store.settings);
}
