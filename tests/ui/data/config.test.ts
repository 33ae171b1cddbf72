// The start-up sequence and the data-folder actions, against the real host
// services and bridge, each start in a fresh configuration directory.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, onTestFinished, test, vi } from 'vitest';
import type { ConfigStore } from '@ui/data/config';
import type { Settings } from '@ui/data/types';
import { startCmd } from '../support/cmdTransport';
import { expectShown, shownMessages } from './support';

const INIT_FAILED = "Impossible d'initialiser la configuration";

class TestStore implements ConfigStore {
  dataPath = '';
  constructor(public settings: Settings) {}
  setDataPath(path: string) {
    this.dataPath = path;
  }
  setSettings(settings: Settings) {
    this.settings = settings;
  }
}

/**
 * One start of the program: a fresh layer (class-wide state included) on a
 * command runner. `previous` keeps the configuration directory of an earlier start.
 */
async function start(previous?: { configHome: string }) {
  vi.resetModules();
  const cmd = startCmd(previous ? { XDG_CONFIG_HOME: previous.configHome } : {});
  onTestFinished(() => cmd.close());
  (await import('@ui/host/transport')).setTransport(cmd);
  const config = await import('@ui/data/config');
  const { DataFolder } = await import('@ui/data/DataFolder');
  const { Database } = await import('@ui/data/Database');
  const { defaultSettings } = await import('@ui/data/constants');
  const configHome = cmd.env.XDG_CONFIG_HOME;
  const appDir = join(configHome, 'fr.tamarel-app') + '/';
  mkdirSync(appDir, { recursive: true });
  const store = new TestStore(defaultSettings());
  return {
    cmd,
    config,
    DataFolder,
    Database,
    defaults: defaultSettings(),
    store,
    configHome,
    appDir,
    load: () => config.loadConfig(store),
    classroomNames: async () => (await (await Database.get()).getClassrooms()).map((c) => c.name),
  };
}

const read = (path: string) => readFileSync(path, 'utf8');

function newFolder(): string {
  return mkdtempSync(join(tmpdir(), 'tamarel-data-'));
}

/** A legacy store with one classroom of one pupil. */
function legacyStore(settings: Record<string, unknown>) {
  const tree = (result?: object) => ({
    skills: [
      {
        uuid: 'd0',
        title: 'Langage',
        color: '#C40000',
        icon: 'fa-solid fa-comment',
        skills: [{ uuid: 'm0', title: "L'oral", skills: [{ uuid: 's0', title: 'Je parle.', ...result }] }],
      },
    ],
  });
  return {
    classrooms: {
      any: {
        name: 'Petits 2021',
        startYear: 2021,
        skills: tree(),
        students: { p: { name: 'Léa', evaluation: '', skills: tree({ comment: '', obtainingMonth: 'Mai', picture: '', valid: true }) } },
      },
    },
    settings,
  };
}

describe('loadConfig', () => {
  test('a first run makes the configuration directory the data folder, with every file in it', async () => {
    const run = await start();
    await run.load();

    expect(run.appDir.endsWith('/')).toBe(true);
    expect(run.store.dataPath).toBe(run.appDir);
    expect(run.store.settings).toEqual(run.defaults);
    expect(run.DataFolder.getDataPath()).toBe(run.appDir);
    expect(statSync(join(run.appDir, 'pictures')).isDirectory()).toBe(true);
    expect(read(join(run.appDir, 'config.json'))).toBe(JSON.stringify({ dataPath: run.appDir }));
    expect(read(join(run.appDir, 'settings.json'))).toBe(JSON.stringify(run.defaults));
    expect(run.Database.getDbFilePath()).toBe(join(run.appDir, 'data.sqlite'));
    const connector = (await run.Database.get()).getConnector();
    expect(await connector.select('SELECT * FROM settings', [])).toEqual([{ id: 'version', value: '1' }]);
    expect(await connector.select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", [])).toEqual(
      ['settings', 'classroom', 'classroom_skill', 'student', 'student_skill'].map((name) => ({ name })),
    );
    expect(shownMessages(run.cmd)).toEqual([]);

    // The next start reads what the first one left, completing missing keys and keeping unknown ones.
    writeFileSync(join(run.appDir, 'settings.json'), '{"schoolName":"École des Lilas","showCover":false,"later":1}');
    const next = await start(run);
    await next.load();
    expect(next.store.dataPath).toBe(run.appDir);
    expect(next.store.settings).toEqual({ ...run.defaults, schoolName: 'École des Lilas', showCover: false, later: 1 });
    expect(await next.classroomNames()).toEqual([]);
  });

  test('a config.json without dataPath is the legacy store: renamed data.json, imported, its settings used', async () => {
    const run = await start();
    const legacy = JSON.stringify(legacyStore({ schoolName: 'École Ancienne', showCover: false }));
    writeFileSync(join(run.appDir, 'config.json'), legacy);
    await run.load();

    expect(read(join(run.appDir, 'data.json'))).toBe(legacy);
    expect(read(join(run.appDir, 'config.json'))).toBe(JSON.stringify({ dataPath: run.appDir }));
    expect(run.store.dataPath).toBe(run.appDir);
    expect(await run.classroomNames()).toEqual(['Petits 2021']);
    const expected = { ...run.defaults, schoolName: 'École Ancienne', showCover: false };
    expect(run.store.settings).toEqual(expected);
    expect(JSON.parse(read(join(run.appDir, 'settings.json')))).toEqual(expected);

    // The legacy file stays but is not imported again.
    const next = await start(run);
    await next.load();
    expect(await next.classroomNames()).toEqual(['Petits 2021']);
  });

  test('a data folder holding data.sqlite and data.json imports nothing', async () => {
    const folder = newFolder();
    const run = await start();
    writeFileSync(join(run.appDir, 'config.json'), JSON.stringify({ dataPath: folder }));
    await run.load();
    // A folder with neither file gets an empty database and default settings.
    expect(existsSync(join(folder, 'data.sqlite'))).toBe(true);
    await vi.waitFor(() => expect(read(join(folder, 'settings.json'))).toBe(JSON.stringify(run.defaults)));
    expect(existsSync(join(folder, 'pictures'))).toBe(false);

    writeFileSync(join(folder, 'data.json'), JSON.stringify(legacyStore({ schoolName: 'Ignorée' })));
    const next = await start(run);
    await next.load();
    expect(await next.classroomNames()).toEqual([]);
    expect(next.store.settings.schoolName).toBe('École Maternelle');
  });

  test('an invalid settings.json is replaced by the defaults, without a message', async () => {
    const folder = newFolder();
    const run = await start();
    writeFileSync(join(run.appDir, 'config.json'), JSON.stringify({ dataPath: folder }));
    writeFileSync(join(folder, 'settings.json'), '{"schoolName": "École", ');
    await run.load();
    expect(run.store.settings).toEqual(run.defaults);
    await vi.waitFor(() => expect(read(join(folder, 'settings.json'))).toBe(JSON.stringify(run.defaults)));
    expect(shownMessages(run.cmd)).toEqual([]);
  });

  test.each([
    ['without', ''],
    ['with', '/'],
  ])('a data path %s a trailing separator gives the same file paths', async (_name, suffix) => {
    const folder = newFolder();
    const run = await start();
    writeFileSync(join(run.appDir, 'config.json'), JSON.stringify({ dataPath: folder + suffix }));
    await run.load();
    expect(run.store.dataPath).toBe(folder + suffix);
    expect(run.DataFolder.getDataPath()).toBe(folder + '/');
    expect(run.DataFolder.getFilePath('pictures/a.png')).toBe(folder + '/pictures/a.png');
    expect(run.DataFolder.getFilePath('a.png', 'pictures')).toBe(folder + '/pictures/a.png');
    expect(run.Database.getDbFilePath()).toBe(folder + '/data.sqlite');
    expect(existsSync(join(folder, 'data.sqlite'))).toBe(true);
  });

  // An unusable data path is no configuration either: an empty one would put
  // the database at the root of the file system.
  test.each([
    ['not JSON', '{"dataPath": "/elsewhere"'],
    ['not an object', '["/elsewhere"]'],
    ['an empty data path', '{"dataPath":""}'],
    ['a data path that is not text', '{"dataPath":["/elsewhere"]}'],
  ])('a config.json that is %s starts afresh in the configuration directory', async (_name, text) => {
    const run = await start();
    writeFileSync(join(run.appDir, 'config.json'), text);
    await run.load();
    expect(existsSync(join(run.appDir, 'data.json'))).toBe(false);
    expect(run.store.dataPath).toBe(run.appDir);
    expect(read(join(run.appDir, 'config.json'))).toBe(JSON.stringify({ dataPath: run.appDir }));
  });

  test('a configured folder that has vanished fails start-up and creates nothing', async () => {
    const gone = join(newFolder(), 'removed');
    const run = await start();
    writeFileSync(join(run.appDir, 'config.json'), JSON.stringify({ dataPath: gone }));
    await expect(run.load()).rejects.toThrow(INIT_FAILED);
    await expectShown(run.cmd, INIT_FAILED);
    expect(existsSync(gone)).toBe(false);
  });

  test('a data.json that is not JSON fails start-up before the database is made', async () => {
    const folder = newFolder();
    writeFileSync(join(folder, 'data.json'), '{"classrooms": ');
    const run = await start();
    writeFileSync(join(run.appDir, 'config.json'), JSON.stringify({ dataPath: folder }));
    await expect(run.load()).rejects.toThrow(INIT_FAILED);
    await expectShown(run.cmd, INIT_FAILED);
    expect(existsSync(join(folder, 'data.sqlite'))).toBe(false);
    expect(existsSync(join(folder, 'settings.json'))).toBe(false);
  });

  // Each case puts a directory (or a file) where the start-up must write.
  test.each([
    ['the pictures directory', (dir: string) => writeFileSync(join(dir, 'pictures'), ''), 'Problème dans la création du répertoire de base.'],
    ['config.json', (dir: string) => mkdirSync(join(dir, 'config.json', 'blocked'), { recursive: true }), "Problème d'initialisation du fichier de config.json"],
    ['settings.json', (dir: string) => mkdirSync(join(dir, 'settings.json', 'blocked'), { recursive: true }), "Problème d'initialisation du fichier settings.json"],
    [
      'the legacy rename',
      (dir: string) => {
        writeFileSync(join(dir, 'config.json'), '{"settings":{}}');
        mkdirSync(join(dir, 'data.json', 'blocked'), { recursive: true });
      },
      'Impossible de déplacer le fichier config.json',
    ],
  ])('a failure at %s shows its message, then fails start-up', async (_name, block, message) => {
    const run = await start();
    block(run.appDir);
    await expect(run.load()).rejects.toThrow(INIT_FAILED);
    await expectShown(run.cmd, message);
    await expectShown(run.cmd, INIT_FAILED);
    const shown = shownMessages(run.cmd);
    expect(shown.indexOf(message)).toBeLessThan(shown.indexOf(INIT_FAILED));
  });
});

describe('the data folder actions', () => {
  test('updateDataPath points config.json at the new folder while the running one stays in use', async () => {
    const run = await start();
    await run.load();
    const next = newFolder();
    await run.config.updateDataPath(run.store, next);

    expect(read(join(run.appDir, 'config.json'))).toBe(JSON.stringify({ dataPath: next }));
    expect(run.store.dataPath).toBe(next);
    expect(run.DataFolder.getDataPath()).toBe(run.appDir);
    expect(run.Database.getDbFilePath()).toBe(join(run.appDir, 'data.sqlite'));
    await (await run.Database.get()).createClassroom('Petits', 2024, { title: 'ignore', skills: [] });
    expect(existsSync(join(next, 'data.sqlite'))).toBe(false);

    const relaunched = await start(run);
    await relaunched.load();
    expect(relaunched.DataFolder.getDataPath()).toBe(next + '/');
    expect(await relaunched.classroomNames()).toEqual([]);
  });

  test('saveSettings writes the whole record compactly into the data folder', async () => {
    const run = await start();
    await run.load();
    run.store.setSettings({ ...run.store.settings, teacherName: 'Mme Durand', help: { createClassroom: false } });
    await run.config.saveSettings(run.store);
    expect(read(join(run.appDir, 'settings.json'))).toBe(JSON.stringify(run.store.settings));
    expect(read(join(run.appDir, 'settings.json'))).toContain('"help":{"createClassroom":false}');
  });

  test('initConfigFile and initSettingsFile write their files', async () => {
    const run = await start();
    const folder = newFolder();
    expect(await run.DataFolder.initConfigFile(folder)).toBe(folder);
    expect(read(join(run.appDir, 'config.json'))).toBe(JSON.stringify({ dataPath: folder }));
    expect(await run.DataFolder.initConfigFile()).toBe(run.appDir);
    expect(await run.DataFolder.initSettingsFile(folder)).toBe(true);
    expect(read(join(folder, 'settings.json'))).toBe(JSON.stringify(run.defaults));
  });

  test('createDirectory makes the folder and its missing parents', async () => {
    const run = await start();
    const folder = join(newFolder(), 'a', 'b');
    run.DataFolder.setDataPath(folder);
    await run.DataFolder.createDirectory('pictures/');
    expect(statSync(join(folder, 'pictures')).isDirectory()).toBe(true);
    await run.DataFolder.createDirectory();
    await expect(run.DataFolder.createDirectory('pictures')).resolves.toBeUndefined();
  });
});
