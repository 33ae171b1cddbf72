// A file of an older schema version met at start-up, against the real bridge:
// migrated once, after a copy of it as it was, every row kept; a file of a
// newer version refused untouched; a failed step leaving the file as it was.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, onTestFinished, test, vi } from 'vitest';
import type { SqlConnection as SqlConnectionClass } from '@ui/data/SqlConnection';
import { startCmd, type CmdProcess } from '../support/cmdTransport';
import { MemoryConfigStore } from '../support/memoryConfigStore';
import { expectShown } from './support';

type Row = Record<string, unknown>;

const TABLES = ['settings', 'classroom', 'classroom_skill', 'student', 'student_skill'] as const;
const KEPT_PREFIX = 'data-avant-mise-a-jour-';

// The pupils' table as version 1 made it: no portrait.
const V1_STUDENT_TABLE = `CREATE TABLE IF NOT EXISTS student (
  id VARCHAR(36) PRIMARY KEY,
  classroom VARCHAR(36) NOT NULL,
  name VARCHAR(255) NOT NULL,
  evaluation TEXT,
  FOREIGN KEY (classroom) REFERENCES classroom (id)
)`;

/** A fresh layer (class-wide state included) on a new command runner. */
async function freshLayer(): Promise<{ cmd: CmdProcess; layer: Awaited<ReturnType<typeof importLayer>> }> {
  vi.resetModules();
  const cmd = startCmd();
  (await import('@ui/host/transport')).setTransport(cmd);
  const layer = await importLayer();
  onTestFinished(() => (layer.config.cancelDailyBackup(), cmd.close()));
  return { cmd, layer };
}

async function importLayer() {
  return {
    config: await import('@ui/data/config'),
    schema: await import('@ui/data/schema'),
    Database: (await import('@ui/data/Database')).Database,
    SqlConnection: (await import('@ui/data/SqlConnection')).SqlConnection,
    defaultSettings: (await import('@ui/data/constants')).defaultSettings,
  };
}

type Layer = Awaited<ReturnType<typeof importLayer>>;

/** One start of the program on `folder`, as the main window makes it. */
async function startOn(folder: string) {
  const { cmd, layer } = await freshLayer();
  const appDir = join(cmd.env.XDG_CONFIG_HOME, 'fr.tamarel-app');
  mkdirSync(appDir, { recursive: true });
  writeFileSync(join(appDir, 'config.json'), JSON.stringify({ dataPath: folder }));
  const store = new MemoryConfigStore(layer.defaultSettings());
  return { cmd, layer, load: () => layer.config.loadConfig(store) };
}

type Fill = (connection: SqlConnectionClass, layer: Layer) => Promise<void>;

/**
 * Writes a version-1 "data.sqlite" into a new data folder, as that version
 * left it (its indexes too, unless `indexes` is false), filled by `fill`.
 */
async function versionOneFolder(
  fill: Fill,
  options: { indexes?: boolean; version?: string } = {},
): Promise<{ folder: string; before: Record<string, Row[]> }> {
  const folder = mkdtempSync(join(tmpdir(), 'tamarel-data-'));
  const { cmd, layer } = await freshLayer();
  const { schema } = layer;
  const connection = await layer.SqlConnection.open(join(folder, 'data.sqlite'), { disable_foreign_keys: true });
  for (const statement of [
    schema.CREATE_SETTINGS_TABLE,
    schema.CREATE_CLASSROOM_TABLE,
    schema.CREATE_CLASSROOM_SKILL_TABLE,
    V1_STUDENT_TABLE,
    schema.CREATE_STUDENT_SKILL_TABLE,
  ])
    await connection.execute(statement);
  await connection.execute(schema.INSERT_SCHEMA_VERSION, [schema.SCHEMA_VERSION_KEY, options.version ?? '1']);
  if (options.indexes ?? true) for (const index of schema.SCHEMA_INDEXES) await connection.execute(index.sql);
  await fill(connection, layer);
  const before = await contents(connection);
  await connection.close();
  await cmd.close();
  return { folder, before };
}

async function contents(connection: SqlConnectionClass): Promise<Record<string, Row[]>> {
  const rows: Record<string, Row[]> = {};
  // The names come from the fixed list above.
  for (const table of TABLES) rows[table] = await connection.select(`SELECT * FROM ${table} ORDER BY rowid`);
  return rows;
}

function keptCopies(folder: string): string[] {
  const backups = join(folder, 'backups');
  return existsSync(backups) ? readdirSync(backups).filter((name) => name.startsWith(KEPT_PREFIX)) : [];
}

const pupilsWithResults: Fill = async (connection, { schema }) => {
  await connection.execute('INSERT INTO classroom VALUES (?1, ?2, ?3, ?4)', [
    ['c1', 'Petits 2024', 2024, 1],
    ['c2', 'Moyens 2025', 2025, 0],
  ]);
  await connection.execute(schema.INSERT_CLASSROOM_SKILL, [
    ['d', 'c2', null, 'Langage', 0, '{"color":"#C40000","icon":"fa-solid fa-comment"}'],
    ['m', 'c2', 'd', "L'oral", 1, null],
    ['s', 'c2', 'm', 'Je parle.', 2, null],
  ]);
  await connection.execute('INSERT INTO student VALUES (?1, ?2, ?3, ?4)', [
    ['p1', 'c1', 'Léa', '<div>Une année <b>riche</b>.</div>'],
    ['p2', 'c2', 'Éloïse', ''],
    ['p3', 'c2', 'Noé', null],
  ]);
  const result = '{"comment":"Avec ses mots","obtainingMonth":"Mai","picture":"pictures/a.jpg","valid":true}';
  await connection.execute(schema.INSERT_STUDENT_SKILL, [
    ['d', 'p2', null, 'Langage', 0, null],
    ['m', 'p2', 'd', "L'oral", 1, null],
    ['s', 'p2', 'm', 'Je parle.', 2, result],
    ['own', 'p3', 'm', 'Sa compétence à lui', 2, null],
  ]);
};

describe('a version-1 data.sqlite at start-up', () => {
  const cases: { name: string; fill: Fill; indexes?: boolean }[] = [
    { name: 'holding the schema only', fill: async () => {} },
    { name: 'holding classrooms, an archived one, pupils, results and assessments', fill: pupilsWithResults },
    { name: 'made before the indexes', fill: pupilsWithResults, indexes: false },
  ];

  test.each(cases)('$name: migrated once, a copy of it kept first, every row kept', async ({ fill, indexes }) => {
    const { folder, before } = await versionOneFolder(fill, { indexes });

    const first = await startOn(folder);
    const { SqlConnection, schema } = first.layer;
    await first.load();

    const connection = (await first.layer.Database.get()).getConnector();
    const after = await contents(connection);
    expect(after).toEqual({
      ...before,
      settings: [{ id: 'version', value: String(schema.SCHEMA_VERSION) }],
      // Every pupil so far is a child of his own; both steps ran.
      student: before.student.map((row) => ({ ...row, portrait: null, child: row.id, synthesis: null })),
    });
    // The columns come last, where a new file's CREATE statement has them.
    const columns = await connection.select<{ name: string }>('SELECT name FROM pragma_table_info(?1)', ['student']);
    expect(columns.map((c) => c.name)).toEqual(['id', 'classroom', 'name', 'evaluation', 'portrait', 'child', 'synthesis']);
    // The layer reads and writes the new column on a migrated file.
    if (before.student.length > 0) {
      const database = await first.layer.Database.get();
      await database.updateStudentPortrait('p2', 'pictures/portrait.jpg');
      expect((await database.getStudent('p2')).portrait).toBe('pictures/portrait.jpg');
      await database.updateStudentPortrait('p2', null);
    }

    // The file as it was, kept among the backups the restore chooser opens on.
    const kept = keptCopies(folder);
    expect(kept).toHaveLength(1);
    const copy = await SqlConnection.open(join(folder, 'backups', kept[0]));
    expect(await contents(copy)).toEqual(before);
    await copy.close();
    // Both pass the check a restore makes; the old one is migrated again once restored.
    await expect(first.cmd.call('check_backup', { path: join(folder, 'backups', kept[0]) })).resolves.toBe(true);
    await first.layer.Database.get().then((d) => d.disconnect());
    await expect(first.cmd.call('check_backup', { path: join(folder, 'data.sqlite') })).resolves.toBe(true);
    await first.cmd.close();

    // The next start finds the current version: nothing to do, no new copy.
    const next = await startOn(folder);
    await next.load();
    expect(await contents((await next.layer.Database.get()).getConnector())).toEqual(after);
    expect(keptCopies(folder)).toEqual(kept);
  });

  test('a file of a newer version is refused with its message, untouched and not copied', async () => {
    const { folder } = await versionOneFolder(pupilsWithResults, { version: '4' });
    const bytes = readFileSync(join(folder, 'data.sqlite'));
    const run = await startOn(folder);
    await expect(run.load()).rejects.toThrow("Impossible d'initialiser la configuration");
    await expectShown(
      run.cmd,
      `Le fichier de données data.sqlite du dossier «\u00a0${folder}/\u00a0» vient d'une version plus récente de Tamarel (version 4) : cette version ne peut pas l'utiliser et n'y a rien écrit. Installez la dernière version de Tamarel.`,
      { lasting: true },
    );
    await run.cmd.close();
    expect(readFileSync(join(folder, 'data.sqlite')).equals(bytes)).toBe(true);
    expect(existsSync(join(folder, 'backups'))).toBe(false);
  });

  test('a step that fails leaves the file at version 1, both steps taken back', async () => {
    const { folder } = await versionOneFolder(pupilsWithResults);
    const { cmd, layer } = await freshLayer();
    await layer.Database.initPath(folder);
    const database = await layer.Database.get();
    const connection = database.getConnector();
    const before = await contents(connection);
    // The version row is written last: refusing it must undo the column added before.
    await connection.execute(
      "CREATE TRIGGER keep_version BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'refusé'); END",
    );

    await expect(database.migrate(folder)).rejects.toThrow(
      `Le fichier de données data.sqlite du dossier «\u00a0${folder}\u00a0» n'a pas pu être mis à jour pour cette version de Tamarel : il est resté tel quel.`,
    );
    await expectShown(cmd, `Le fichier de données data.sqlite du dossier «\u00a0${folder}\u00a0» n'a pas pu être mis à jour pour cette version de Tamarel : il est resté tel quel.`, {
      lasting: true,
    });
    expect(await contents(connection)).toEqual(before);
    const columns = await connection.select<{ name: string }>('SELECT name FROM pragma_table_info(?1)', ['student']);
    expect(columns.map((c) => c.name)).toEqual(['id', 'classroom', 'name', 'evaluation']);
  });
});

// Version 2 as it left a file: portraits, and the same child in two classrooms.
const versionTwoPupils: Fill = async (connection, layer) => {
  await pupilsWithResults(connection, layer);
  await connection.execute('ALTER TABLE student ADD COLUMN portrait TEXT');
  await connection.execute('ALTER TABLE student ADD COLUMN child VARCHAR(36)');
  await connection.execute("UPDATE student SET child = 'lea' WHERE id IN ('p1', 'p2')");
  await connection.execute("UPDATE student SET child = id, portrait = 'pictures/noe.jpg' WHERE id = 'p3'");
  await connection.execute("UPDATE settings SET value = '2' WHERE id = 'version'");
};

describe('a version-2 data.sqlite at start-up', () => {
  test('gains the summary column, last and empty, every row kept, a copy of it kept first', async () => {
    const { folder, before } = await versionOneFolder(versionTwoPupils);
    expect(before.settings).toEqual([{ id: 'version', value: '2' }]);

    const run = await startOn(folder);
    await run.load();
    const database = await run.layer.Database.get();
    const connection = database.getConnector();
    expect(await contents(connection)).toEqual({
      ...before,
      settings: [{ id: 'version', value: '3' }],
      student: before.student.map((row) => ({ ...row, synthesis: null })),
    });
    const columns = await connection.select<{ name: string }>('SELECT name FROM pragma_table_info(?1)', ['student']);
    expect(columns.map((c) => c.name)).toEqual(['id', 'classroom', 'name', 'evaluation', 'portrait', 'child', 'synthesis']);

    // The layer writes the new column on the migrated file.
    await database.setSynthesisLevel('p2', 'writing', 'often');
    await database.setSynthesisText('p2', 'world', 'Curieuse de tout.');
    expect(JSON.parse(String((await database.getStudent('p2')).synthesis))).toEqual({
      levels: { writing: 'often' },
      texts: { world: 'Curieuse de tout.' },
    });

    const kept = keptCopies(folder);
    expect(kept).toHaveLength(1);
    const copy = await run.layer.SqlConnection.open(join(folder, 'backups', kept[0]));
    expect(await contents(copy)).toEqual(before);
    await copy.close();
    await database.disconnect();
    await expect(run.cmd.call('check_backup', { path: join(folder, 'data.sqlite') })).resolves.toBe(true);
  });
});

describe('schemaUpgrade', () => {
  test.each([
    [
      '1',
      {
        kind: 'older',
        from: 1,
        steps: [
          {
            version: 2,
            statements: [
              'ALTER TABLE student ADD COLUMN portrait TEXT',
              'ALTER TABLE student ADD COLUMN child VARCHAR(36)',
              'UPDATE student SET child = id',
            ],
          },
          { version: 3, statements: ['ALTER TABLE student ADD COLUMN synthesis TEXT'] },
        ],
      },
    ],
    ['2', { kind: 'older', from: 2, steps: [{ version: 3, statements: ['ALTER TABLE student ADD COLUMN synthesis TEXT'] }] }],
    ['3', { kind: 'current' }],
    ['4', { kind: 'newer', version: '4' }],
    ['0', { kind: 'unknown', version: '0' }],
    ['1.5', { kind: 'unknown', version: '1.5' }],
    [null, { kind: 'unknown', version: null }],
  ])('version row %s', async (found, expected) => {
    const { schemaUpgrade } = await import('@ui/data/schema');
    expect(schemaUpgrade(found)).toEqual(expected);
  });
});
