// The start-up sequence and the store actions around the data folder: find
// or create the data folder, convert the older layouts, create the database
// when there is none, import the legacy store once and load the settings.
import { backupDaily, moveData } from '../host/commands';
import { exists, readTextFile, renameFile } from '../host/fs';
import { log, LOG_LEVELS } from '../host/log';
import { appConfigDir, join } from '../host/path';
import { tidyDataFolder } from '../host/upkeep';
import { AppError, logFailure, reportLasting } from './AppError';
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

// The store's calls are served one at a time, in order: sent at once, the
// copy of the whole database would hold back the reads that the first page
// waits for, so it is sent once the start is over.
export const DAILY_BACKUP_DELAY_MS = 3000;

// Set when this start found a damaged file: the teacher has a message to
// act upon, and a copy taken now would stand among the backups as a sound one.
let damageReported = false;

// French quotation marks hold their text with no-break spaces, so that a
// long path never leaves a mark alone at the end of a line.
function quoted(text: string): string {
  return `«\u00a0${text}\u00a0»`;
}

function keptAside(file: string, kept: string, folder: string, consequence: string): string {
  return `Le fichier ${file} était endommagé : il a été mis de côté sous le nom ${quoted(kept)} dans le dossier ${quoted(folder)}. ${consequence}`;
}

function notKeptAside(file: string, folder: string): string {
  return `Le fichier ${file} du dossier ${quoted(folder)} est endommagé et n'a pas pu être mis de côté : Tamarel ne l'a pas remplacé.`;
}

function damagedDatabase(folder: string): string {
  return `Le fichier de données ${DATABASE_FILE} du dossier ${quoted(folder)} est endommagé : Tamarel ne peut pas l'utiliser et n'y a rien écrit. Remplacez-le par une sauvegarde, puis relancez Tamarel.`;
}

/** The start stopped on a "data.sqlite" that is no sound database: a backup can take its place. */
class DamagedDatabaseError extends AppError {}

/**
 * The message about the damaged "data.sqlite" when that is why the start
 * failed; null when it failed for another reason.
 */
export function damagedDatabaseMessage(failure: unknown): string | null {
  const cause = failure instanceof AppError ? failure.cause : undefined;
  return cause instanceof DamagedDatabaseError ? cause.message : null;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** What reading a JSON file of the program found: its value, or why there is none. */
type JsonRead = { value: unknown } | { fault: unknown };

async function readJson(path: string): Promise<JsonRead> {
  try {
    return { value: JSON.parse(await readTextFile(path)) };
  } catch (e) {
    return { fault: e };
  }
}

/**
 * Moves a damaged file of the program aside, so that the defaults written
 * after it never replace what the teacher had; says so until the teacher
 * closes the message. Fails, after saying so, when the file cannot be moved.
 */
async function keepDamagedFile(folder: string, file: string, fault: unknown, consequence: string): Promise<void> {
  logFailure(`${file} in ${folder} is damaged`, fault);
  damageReported = true;
  let kept: string;
  try {
    kept = await DataFolder.keepDamagedFile(folder, file);
  } catch (e) {
    logFailure(`${file} in ${folder} could not be kept aside`, e);
    throw new AppError(notKeptAside(file, folder), { lasting: true });
  }
  reportLasting(keptAside(file, kept, folder, consequence));
}

/**
 * Runs once when the main window opens, before any other data access. Fails
 * with an AppError (already shown), or with the host's error when the
 * application configuration directory cannot be resolved.
 */
export async function loadConfig(store: ConfigStore): Promise<void> {
  let appDir: string;
  try {
    appDir = await appConfigDir();
  } catch (e) {
    logFailure('resolving the application configuration directory', e);
    throw e;
  }
  DataFolder.setDataPath(appDir);
  damageReported = false;
  let firstRun: boolean;
  try {
    firstRun = await readConfiguration(store, appDir);
  } catch (e) {
    failStartUp(e);
  }
  // What an earlier run left behind goes, beside the start rather than before it.
  tidyDataFolder(store.dataPath, appDir).catch((e: unknown) => logFailure('tidying the data folder', e));
  try {
    await openDataFolder(store, firstRun);
  } catch (e) {
    failStartUp(e);
  }
  if (!damageReported) backUpLater(DataFolder.getDataPath());
}

let pendingBackup: ReturnType<typeof setTimeout> | undefined;

/**
 * Drops the daily backup still waiting for its turn, for a session that ends
 * before it (a benchmark's or a test's): its runner is gone by then.
 */
export function cancelDailyBackup(): void {
  clearTimeout(pendingBackup);
  pendingBackup = undefined;
}

/**
 * Today's copy of the database, if there is none yet, once the start is
 * over. A backup that fails is logged and never stops the program: the
 * teacher's work goes on, and tomorrow's start tries again.
 */
function backUpLater(folder: string): void {
  cancelDailyBackup();
  pendingBackup = setTimeout(() => {
    pendingBackup = undefined;
    backupDaily(folder).then(
      (written) => {
        if (written !== null) void log(LOG_LEVELS.info, `daily backup written: ${written}`).catch(() => {});
      },
      (e) => logFailure('daily backup', e),
    );
  }, DAILY_BACKUP_DELAY_MS);
}

// An AppError has logged its own message; any other failure is logged here
// with the system's text, which the teacher's message leaves out.
function failStartUp(failure: unknown): never {
  if (!(failure instanceof AppError)) logFailure('start-up failed', failure);
  throw new AppError(INIT_FAILED, { cause: failure });
}

/** Settles the store's data path; tells whether this is a first run. */
async function readConfiguration(store: ConfigStore, appDir: string): Promise<boolean> {
  const configPath = await join(appDir, CONFIG_FILE);
  if (!(await exists(configPath))) {
    await setUpFirstRun(store);
    return true;
  }
  const read = await readJson(configPath);
  const config = 'value' in read ? read.value : undefined;
  if (isRecord(config) && typeof config.dataPath === 'string' && config.dataPath !== '') {
    store.setDataPath(config.dataPath);
    return false;
  }
  if (isRecord(config) && !('dataPath' in config)) {
    await convertLegacyLayout(store, appDir, configPath);
    return false;
  }
  // Unreadable, cut short, or naming no usable folder (an empty path would
  // put the database at the root of the file system): the configured folder
  // cannot be known, so the program starts afresh in this folder, the
  // damaged file kept for whoever can mend it.
  const fault = 'fault' in read ? read.fault : `no usable data path in ${JSON.stringify(config)}`;
  await keepDamagedFile(
    appDir,
    CONFIG_FILE,
    fault,
    "Tamarel utilise le dossier de données par défaut ; si vos données sont ailleurs, choisissez leur dossier dans les paramètres.",
  );
  await setUpFirstRun(store);
  return true;
}

// An older version kept all its data in "config.json": it becomes the
// legacy store, imported later, and "config.json" points at this folder.
async function convertLegacyLayout(store: ConfigStore, appDir: string, configPath: string): Promise<void> {
  try {
    await renameFile(configPath, await join(appDir, LEGACY_STORE_FILE));
    store.setDataPath(await DataFolder.initConfigFile());
  } catch (e) {
    logFailure(`moving ${CONFIG_FILE} to ${LEGACY_STORE_FILE}`, e);
    throw new AppError('Impossible de déplacer le fichier config.json');
  }
}

// The data folder is the application configuration directory itself, which
// DataFolder still holds. A "settings.json" already there (a damaged
// "config.json" brought the program here) is the teacher's and is read
// later, never replaced by the defaults.
async function setUpFirstRun(store: ConfigStore): Promise<void> {
  try {
    await DataFolder.createDirectory(PICTURES_DIR);
  } catch (e) {
    logFailure(`creating the ${PICTURES_DIR} directory`, e);
    throw new AppError('Problème dans la création du répertoire de base.');
  }
  let dataPath: string;
  try {
    dataPath = await DataFolder.initConfigFile();
  } catch (e) {
    logFailure(`writing ${CONFIG_FILE}`, e);
    throw new AppError("Problème d'initialisation du fichier de config.json");
  }
  store.setDataPath(dataPath);
  if (await exists(await join(dataPath, SETTINGS_FILE))) return;
  try {
    await DataFolder.initSettingsFile(dataPath);
  } catch (e) {
    logFailure(`writing ${SETTINGS_FILE}`, e);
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
    let text: string;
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

  await Database.initPath(folder);
  await openDatabase(store, folder);

  if (legacyClassrooms !== undefined && legacyClassrooms !== null) {
    await importLegacyClassrooms(legacyClassrooms);
  }

  await loadSettings(store, folder);
}

/**
 * Opens "data.sqlite", SQLite making it when it is missing, gives a file
 * without any table (new, or empty) the schema, and one of an older schema
 * version the changes made since. A file that is not a sound database, or
 * lacks part of the schema, is left untouched: the teacher is told where it
 * is, and the start stops there, before anything offers to create data on
 * top of it.
 */
async function openDatabase(store: ConfigStore, folder: string): Promise<void> {
  const database = await Database.get();
  let state: 'new' | 'ready';
  try {
    state = await database.checkSchema();
  } catch (e) {
    logFailure(`${DATABASE_FILE} in ${folder} is damaged`, e);
    // The window then offers to restore a backup, behind the teacher's
    // password when the settings hold one: they are read, never replaced.
    const read = await readSettings(folder).catch(() => null);
    if (read !== null && 'settings' in read) store.setSettings(read.settings);
    throw new DamagedDatabaseError(damagedDatabase(folder), { lasting: true });
  }
  if (state === 'new') await database.createSchema();
  else await database.migrate(folder);
}

/** What the data folder's "settings.json" holds: null when there is none. */
async function readSettings(folder: string): Promise<{ settings: Settings } | { fault: unknown } | null> {
  const settingsPath = await join(folder, SETTINGS_FILE);
  if (!(await exists(settingsPath))) return null;
  const read = await readJson(settingsPath);
  const settings = 'value' in read ? completeSettings(read.value) : null;
  if (settings) return { settings };
  return { fault: 'fault' in read ? read.fault : `not a settings record: ${JSON.stringify(read.value)}` };
}

async function loadSettings(store: ConfigStore, folder: string): Promise<void> {
  const read = await readSettings(folder);
  if (read !== null && 'settings' in read) {
    store.setSettings(read.settings);
    return;
  }
  if (read !== null) {
    await keepDamagedFile(folder, SETTINGS_FILE, read.fault, 'Les paramètres par défaut sont utilisés.');
  }
  // Missing settings, or damaged ones now kept aside: the defaults, written
  // in the background.
  store.setSettings(defaultSettings());
  DataFolder.initSettingsFile(folder).catch((e) => logFailure(`writing ${SETTINGS_FILE}`, e));
}

/**
 * Moves the data folder's files to `path`: the host puts them there, checks
 * them, points "config.json" at `path` and only then removes the old ones, so
 * that a failure leaves everything where it was. The running application
 * keeps the old folder; its caller relaunches at once.
 */
export async function updateDataPath(store: ConfigStore, path: string): Promise<void> {
  // Sent after the move, the daily copy would look for a database that has left.
  cancelDailyBackup();
  await moveData(store.dataPath, path, await join(await appConfigDir(), CONFIG_FILE));
  store.setDataPath(path);
}

/** Writes the store's settings to the data folder's "settings.json". */
export function saveSettings(store: ConfigStore): Promise<void> {
  return DataFolder.saveSettingsFile(store.dataPath, store.settings);
}
