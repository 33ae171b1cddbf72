// The start-up sequence and the data-folder actions, against the real host
// services and bridge, each start in a fresh configuration directory.
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  statSync,
  symlinkSync,
  truncateSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, onTestFinished, test, vi } from 'vitest';
import { startCmd } from '../support/cmdTransport';
import { MemoryConfigStore } from '../support/memoryConfigStore';
import { expectLogged, expectShown, lastingMessages, logRecords, shownMessages } from './support';

const INIT_FAILED = "Impossible d'initialiser la configuration";

/**
 * One start of the program: a fresh layer (class-wide state included) on a
 * command runner. `previous` keeps the configuration directory of an earlier start.
 */
async function start(previous?: { configHome: string }) {
  vi.resetModules();
  const cmd = startCmd(previous ? { XDG_CONFIG_HOME: previous.configHome } : {});
  (await import('@ui/host/transport')).setTransport(cmd);
  const config = await import('@ui/data/config');
  // The daily backup a start schedules would reach a runner closed by then.
  const close = () => (config.cancelDailyBackup(), cmd.close());
  onTestFinished(close);
  const { DataFolder } = await import('@ui/data/DataFolder');
  const { Database } = await import('@ui/data/Database');
  const { defaultSettings } = await import('@ui/data/constants');
  const configHome = cmd.env.XDG_CONFIG_HOME;
  const appDir = join(configHome, 'fr.tamarel-app') + '/';
  mkdirSync(appDir, { recursive: true });
  const store = new MemoryConfigStore(defaultSettings());
  return {
    cmd,
    config,
    DataFolder,
    Database,
    defaults: defaultSettings(),
    store,
    configHome,
    appDir,
    close,
    load: () => config.loadConfig(store),
    classroomNames: async () => (await (await Database.get()).getClassrooms()).map((c) => c.name),
  };
}

const read = (path: string) => readFileSync(path, 'utf8');

/** The name under which a damaged file is kept today. */
function keptName(file: string): string {
  const now = new Date();
  const two = (n: number) => String(n).padStart(2, '0');
  return `${file}.endommagé-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

/** Every entry of a folder with its bytes, to tell that nothing was written. */
function snapshot(folder: string): Record<string, string> {
  const entries: Record<string, string> = {};
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    entries[name] = statSync(path).isDirectory() ? '<dir>' : readFileSync(path).toString('base64');
  }
  return entries;
}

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
    expect(await connector.select('SELECT * FROM settings', [])).toEqual([{ id: 'version', value: '3' }]);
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
    expect(next.store.settings.schoolName).toBe('École maternelle');
  });

  test.each([
    ['garbage', '\u0000\u0017#!garbage', 'JSON'],
    ['empty', '', 'JSON'],
    ['cut in the middle', '{"schoolName": "École des Lilas", "teacherName": "Mme Du', 'JSON'],
    ['not a record', '["École des Lilas"]', 'not a settings record'],
  ])('a settings.json that is %s is kept aside, said so until closed, and the defaults take its place', async (_name, text, systemText) => {
    const folder = newFolder();
    const run = await start();
    writeFileSync(join(run.appDir, 'config.json'), JSON.stringify({ dataPath: folder }));
    writeFileSync(join(folder, 'settings.json'), text);
    await run.load();

    const kept = keptName('settings.json');
    expect(read(join(folder, kept))).toBe(text);
    expect(run.store.settings).toEqual(run.defaults);
    await vi.waitFor(() => expect(read(join(folder, 'settings.json'))).toBe(JSON.stringify(run.defaults)));
    await expectShown(
      run.cmd,
      `Le fichier settings.json était endommagé : il a été mis de côté sous le nom «\u00a0${kept}\u00a0» dans le dossier «\u00a0${folder}/\u00a0». Les paramètres par défaut sont utilisés.`,
      { lasting: true },
    );
    expect(shownMessages(run.cmd)).toEqual([]);
    await expectLogged(run.cmd, `settings.json in ${folder}/ is damaged: `, systemText);
  });

  test('a settings.json damaged again the same day is kept under a counted name, the first copy untouched', async () => {
    const run = await start();
    await run.load();
    writeFileSync(join(run.appDir, 'settings.json'), '{"first');
    await (await start(run)).load();
    // The defaults that took its place are written in the background.
    await vi.waitFor(() => expect(read(join(run.appDir, 'settings.json'))).toBe(JSON.stringify(run.defaults)));
    writeFileSync(join(run.appDir, 'settings.json'), '{"second');
    const third = await start(run);
    await third.load();
    expect(read(join(run.appDir, keptName('settings.json')))).toBe('{"first');
    expect(read(join(run.appDir, keptName('settings.json') + '-2'))).toBe('{"second');
    await vi.waitFor(() =>
      expect(lastingMessages(third.cmd)).toEqual([expect.stringContaining(`«\u00a0${keptName('settings.json')}-2\u00a0»`)]),
    );
  });

  test('a settings.json that cannot be kept aside is not replaced, and start-up fails saying so', async () => {
    const folder = newFolder();
    const run = await start();
    writeFileSync(join(run.appDir, 'config.json'), JSON.stringify({ dataPath: folder }));
    writeFileSync(join(folder, 'settings.json'), '{"cut');
    // Every dated name is taken by a non-empty folder, which a rename cannot replace.
    mkdirSync(join(folder, keptName('settings.json'), 'x'), { recursive: true });
    const blocked = Array.from({ length: 999 }, (_, i) => keptName('settings.json') + `-${i + 2}`);
    for (const name of blocked) mkdirSync(join(folder, name));
    await expect(run.load()).rejects.toThrow(INIT_FAILED);
    await expectShown(
      run.cmd,
      `Le fichier settings.json du dossier «\u00a0${folder}/\u00a0» est endommagé et n'a pas pu être mis de côté : Tamarel ne l'a pas remplacé.`,
      { lasting: true },
    );
    expect(read(join(folder, 'settings.json'))).toBe('{"cut');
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
    ['garbage', '\u0000\u0017#!garbage', 'JSON'],
    ['empty', '', 'JSON'],
    ['cut in the middle', '{"dataPath": "/home/enseignante/Tama', 'JSON'],
    ['not an object', '["/elsewhere"]', 'no usable data path'],
    ['an empty data path', '{"dataPath":""}', 'no usable data path'],
    ['a data path that is not text', '{"dataPath":["/elsewhere"]}', 'no usable data path'],
  ])("a config.json that is %s is kept aside and said so; the fresh start keeps the teacher's settings.json", async (_name, text, systemText) => {
    const run = await start();
    const teacher = JSON.stringify({ ...run.defaults, schoolName: 'École des Lilas', teacherName: 'Mme Durand', password: 'AB12' });
    writeFileSync(join(run.appDir, 'settings.json'), teacher);
    writeFileSync(join(run.appDir, 'config.json'), text);
    await run.load();

    const kept = keptName('config.json');
    expect(read(join(run.appDir, kept))).toBe(text);
    expect(existsSync(join(run.appDir, 'data.json'))).toBe(false);
    expect(run.store.dataPath).toBe(run.appDir);
    expect(read(join(run.appDir, 'config.json'))).toBe(JSON.stringify({ dataPath: run.appDir }));
    expect(run.store.settings).toEqual(JSON.parse(teacher));
    await expectShown(
      run.cmd,
      `Le fichier config.json était endommagé : il a été mis de côté sous le nom «\u00a0${kept}\u00a0» dans le dossier «\u00a0${run.appDir}\u00a0». ` +
        'Tamarel utilise le dossier de données par défaut ; si vos données sont ailleurs, choisissez leur dossier dans les paramètres.',
      { lasting: true },
    );
    expect(shownMessages(run.cmd)).toEqual([]);
    await expectLogged(run.cmd, `config.json in ${run.appDir} is damaged: `, systemText);
    // Some time later, nothing has replaced the teacher's settings.
    await new Promise((r) => setTimeout(r, 200));
    expect(read(join(run.appDir, 'settings.json'))).toBe(teacher);
  });

  test('a first run never replaces a data.sqlite already in the configuration directory', async () => {
    const first = await start();
    await first.load();
    await (await first.Database.get()).createClassroom('Petits', 2024, { title: 'ignore', skills: [] });
    await first.close();
    writeFileSync(join(first.appDir, 'config.json'), '{"dataPath');
    const next = await start(first);
    await next.load();
    expect(await next.classroomNames()).toEqual(['Petits']);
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
    // A link that points nowhere is no file to read, and no file to replace either.
    ['config.json', (dir: string) => symlinkSync(join(dir, 'absent', 'config.json'), join(dir, 'config.json')), "Problème d'initialisation du fichier de config.json"],
    ['settings.json', (dir: string) => symlinkSync(join(dir, 'absent', 'settings.json'), join(dir, 'settings.json')), "Problème d'initialisation du fichier settings.json"],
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
    // The log keeps the host's French text and what the system itself said,
    // which the teacher's message leaves out.
    await expectLogged(run.cmd, '', 'Impossible');
    await vi.waitFor(() => expect(logRecords(run.cmd).some((l) => l.includes('[WARN][system] system error '))).toBe(true));
  });
});

describe('a damaged data.sqlite', () => {
  /** A data folder that an earlier start filled with a classroom of pupils, then a start ready to load it. */
  async function filledFolder() {
    const folder = newFolder();
    const first = await start();
    writeFileSync(join(first.appDir, 'config.json'), JSON.stringify({ dataPath: folder }));
    await first.load();
    const database = await first.Database.get();
    const classroom = await database.createClassroom('Petits', 2024, {
      title: 'Modèle',
      skills: [{ title: 'Langage', color: '#C40000', icon: 'fa-solid fa-comment', skills: [{ title: "L'oral", skills: Array.from({ length: 40 }, (_, i) => ({ title: `Compétence ${i} `.repeat(20) })) }] }],
    });
    for (let i = 0; i < 6; i++) await database.createStudent(classroom, `Élève ${i}`);
    await first.close();
    return { folder, next: () => start(first) };
  }

  test('a data.sqlite of no bytes is a new database: it gets the schema, without a message', async () => {
    const folder = newFolder();
    writeFileSync(join(folder, 'data.sqlite'), '');
    const run = await start();
    writeFileSync(join(run.appDir, 'config.json'), JSON.stringify({ dataPath: folder }));
    await run.load();
    expect(await run.classroomNames()).toEqual([]);
    expect(shownMessages(run.cmd)).toEqual([]);
    expect(lastingMessages(run.cmd)).toEqual([]);
  });

  const cases: [string, (path: string, fixture: { next: () => ReturnType<typeof start> }) => Promise<void>, string][] = [
    ['garbage', async (path) => writeFileSync(path, 'ceci n\'est pas une base de données\n'.repeat(200)), 'file is not a database'],
    ['cut in the middle', async (path) => truncateSync(path, Math.floor(statSync(path).size / 2 / 4096) * 4096), 'database disk image is malformed'],
    [
      'missing one table',
      async (_path, fixture) => {
        const run = await fixture.next();
        await run.load();
        await (await run.Database.get()).getConnector().execute('DROP TABLE student_skill');
        await run.close();
      },
      'missing tables: student_skill',
    ],
  ];
  test.each(cases)('a data.sqlite %s is left untouched, said so until closed, and the start stops there', async (_name, damage, systemText) => {
    const fixture = await filledFolder();
    const path = join(fixture.folder, 'data.sqlite');
    await damage(path, fixture);
    const before = snapshot(fixture.folder);
    const run = await fixture.next();
    await expect(run.load()).rejects.toThrow(INIT_FAILED);
    await expectShown(
      run.cmd,
      `Le fichier de données data.sqlite du dossier «\u00a0${fixture.folder}/\u00a0» est endommagé : Tamarel ne peut pas l'utiliser et n'y a rien écrit. Remplacez-le par une sauvegarde, puis relancez Tamarel.`,
      { lasting: true },
    );
    await expectShown(run.cmd, INIT_FAILED);
    await expectLogged(run.cmd, `data.sqlite in ${fixture.folder}/ is damaged: `, systemText);
    await run.close();
    expect(snapshot(fixture.folder)).toEqual(before);
  });
});

describe('the daily backup', () => {
  /** A start whose `backup_daily` calls the test answers; `answer` gives each call's outcome. */
  async function startAnswering(answer: () => Promise<unknown>, previous?: { configHome: string }) {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    onTestFinished(() => {
      vi.useRealTimers();
    });
    const run = await start(previous);
    const asked: unknown[] = [];
    const invoke = run.cmd.invoke.bind(run.cmd);
    run.cmd.invoke = (cmd, argsJson) => {
      if (cmd !== 'backup_daily') return invoke(cmd, argsJson);
      asked.push(JSON.parse(argsJson));
      return answer();
    };
    return { ...run, asked };
  }

  test('asked once the start is over, for the data folder; a failure is logged and never shown', async () => {
    const run = await startAnswering(() => Promise.reject('La sauvegarde automatique a échoué : No space left on device'));
    await run.load();
    expect(run.asked).toEqual([]);
    await vi.advanceTimersByTimeAsync(run.config.DAILY_BACKUP_DELAY_MS);
    expect(run.asked).toEqual([{ dataFolder: run.appDir }]);
    await expectLogged(run.cmd, 'daily backup: ', 'La sauvegarde automatique a échoué : No space left on device');
    expect(shownMessages(run.cmd)).toEqual([]);
    expect(lastingMessages(run.cmd)).toEqual([]);
    // The program goes on with its data.
    await (await run.Database.get()).createClassroom('Petits', 2026, { title: 'Modèle', skills: [] });
    expect(await run.classroomNames()).toEqual(['Petits']);
  });

  test.each([
    ['a damaged settings.json was kept aside', (run: { appDir: string }) => writeFileSync(join(run.appDir, 'settings.json'), '{"cut')],
    ['the start failed', (run: { appDir: string }) => writeFileSync(join(run.appDir, 'data.sqlite'), 'pas une base'.repeat(400))],
  ])('none when %s', async (_name, damage) => {
    const first = await start();
    await first.load();
    await first.close();
    const run = await startAnswering(() => Promise.resolve('data-2026-12-15.sqlite'), first);
    damage(run);
    await run.load().catch(() => {});
    await vi.advanceTimersByTimeAsync(run.config.DAILY_BACKUP_DELAY_MS * 2);
    expect(run.asked).toEqual([]);
  });
});

describe('the data folder actions', () => {
  test('updateDataPath moves the data, then points config.json at it; the running program keeps its open database', async () => {
    const run = await start();
    await run.load();
    await (await run.Database.get()).createClassroom('Petits', 2024, { title: 'ignore', skills: [] });
    const next = newFolder();
    await run.config.updateDataPath(run.store, next);

    expect(read(join(run.appDir, 'config.json'))).toBe(JSON.stringify({ dataPath: next }));
    expect(run.store.dataPath).toBe(next);
    expect(readdirSync(next).sort()).toEqual(['data.sqlite', 'pictures', 'settings.json']);
    expect(existsSync(join(run.appDir, 'data.sqlite'))).toBe(false);
    expect(run.DataFolder.getDataPath()).toBe(run.appDir);

    const relaunched = await start(run);
    await relaunched.load();
    expect(relaunched.DataFolder.getDataPath()).toBe(next + '/');
    expect(await relaunched.classroomNames()).toEqual(['Petits']);
  });

  test('a move refused by the host changes nothing: the folder of the teacher\'s own files, config.json, the store', async () => {
    const run = await start();
    await run.load();
    const next = newFolder();
    writeFileSync(join(next, 'vacances.jpg'), 'photo');
    const config = read(join(run.appDir, 'config.json'));
    const before = snapshot(run.appDir);

    await expect(run.config.updateDataPath(run.store, next)).rejects.toBe(
      "Ce dossier contient d'autres fichiers. Choisissez un dossier vide ou un dossier de données Tamarel.",
    );
    expect(readdirSync(next)).toEqual(['vacances.jpg']);
    expect(read(join(run.appDir, 'config.json'))).toBe(config);
    expect(snapshot(run.appDir)).toEqual(before);
    expect(run.store.dataPath).toBe(run.appDir);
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

  test('keepDamagedFile moves a file to a dated name beside it, counting up rather than overwriting', async () => {
    const run = await start();
    const folder = newFolder();
    const day = new Date(2026, 11, 15);
    writeFileSync(join(folder, 'settings.json'), 'un');
    expect(await run.DataFolder.keepDamagedFile(folder, 'settings.json', day)).toBe('settings.json.endommagé-2026-12-15');
    writeFileSync(join(folder, 'settings.json'), 'deux');
    expect(await run.DataFolder.keepDamagedFile(folder + '/', 'settings.json', day)).toBe('settings.json.endommagé-2026-12-15-2');
    expect(snapshot(folder)).toEqual({
      'settings.json.endommagé-2026-12-15': Buffer.from('un').toString('base64'),
      'settings.json.endommagé-2026-12-15-2': Buffer.from('deux').toString('base64'),
    });
    await expect(run.DataFolder.keepDamagedFile(folder, 'settings.json', day)).rejects.toMatch('Fichier introuvable');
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
