// Opening, schema and tree reading of the Database, against the real bridge.
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, onTestFinished, test, vi } from 'vitest';
import type { Database as DatabaseClass } from '@ui/data/Database';
import { startCmd } from '../support/cmdTransport';
import { type DatabaseFixture, openDatabaseFixture } from './databaseFixture';
import { expectShown, gridModel } from './support';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('opening', () => {
  // Each case needs the class-wide state of a freshly loaded layer.
  async function freshLayer() {
    vi.resetModules();
    const cmd = startCmd();
    onTestFinished(() => cmd.close());
    const calls: string[] = [];
    const transport = await import('@ui/host/transport');
    transport.setTransport({
      invoke(command, args) {
        calls.push(command);
        return cmd.invoke(command, args);
      },
    });
    const { Database } = await import('@ui/data/Database');
    return { cmd, calls, Database: Database as typeof DatabaseClass };
  }

  test('without a path, get fails with its message, shown', async () => {
    const { cmd, Database } = await freshLayer();
    const message = "Le chemin de la base de données n'est pas défini.";
    await expect(Database.get()).rejects.toThrow(message);
    await expectShown(cmd, message);
  });

  test('calls made while the database opens all receive the one instance, opened once', async () => {
    const { cmd, calls, Database } = await freshLayer();
    expect(await Database.initPath(cmd.home)).toBe(join(cmd.home, 'data.sqlite'));
    expect(Database.getDbFilePath()).toBe(join(cmd.home, 'data.sqlite'));
    const instances = await Promise.all([Database.get(), Database.get(), Database.get()]);
    expect(new Set(instances).size).toBe(1);
    expect(await Database.get()).toBe(instances[0]);
    expect(calls.filter((c) => c === 'plugin:sqlite-store|open')).toHaveLength(1);
    expect(existsSync(join(cmd.home, 'data.sqlite'))).toBe(true);
  });

  test('a file made before the indexes gets them when opened, and nothing else in it changes', async () => {
    const { cmd, Database } = await freshLayer();
    const schema = await import('@ui/data/schema');
    const { SqlConnection } = await import('@ui/data/SqlConnection');
    const path = join(cmd.home, 'data.sqlite');
    // The file as the program wrote it before: the same tables, no index.
    const older = await SqlConnection.open(path, { disable_foreign_keys: true });
    for (const statement of [
      schema.CREATE_SETTINGS_TABLE,
      schema.CREATE_CLASSROOM_TABLE,
      schema.CREATE_CLASSROOM_SKILL_TABLE,
      schema.CREATE_STUDENT_TABLE,
      schema.CREATE_STUDENT_SKILL_TABLE,
    ])
      await older.execute(statement);
    await older.execute(schema.INSERT_SCHEMA_VERSION, [schema.SCHEMA_VERSION_KEY, schema.SCHEMA_VERSION]);
    await older.execute(schema.INSERT_STUDENT_SKILL, [
      ['a', 'p', null, 'Langage', 0, null],
      ['b', 'p', 'a', 'Parler', 1, null],
    ]);
    const indexes = "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name";
    const snapshot = async () => ({
      objects: await older.select("SELECT type, name, sql FROM sqlite_master WHERE type <> 'index' OR sql IS NULL ORDER BY name"),
      rows: await older.select('SELECT * FROM student_skill ORDER BY position'),
      settings: await older.select('SELECT * FROM settings'),
    });
    const before = await snapshot();
    expect(await older.select(indexes)).toEqual([]);

    await Database.initPath(cmd.home);
    const database = await Database.get();
    expect(await older.select(indexes)).toEqual([
      { name: 'classroom_skill_classroom', tbl_name: 'classroom_skill' },
      { name: 'classroom_skill_parent', tbl_name: 'classroom_skill' },
      { name: 'student_classroom', tbl_name: 'student' },
      { name: 'student_skill_position', tbl_name: 'student_skill' },
    ]);
    expect(await snapshot()).toEqual(before);
    expect(before.settings).toEqual([{ id: 'version', value: '3' }]);

    // Each lookup that other classrooms' rows would slow down reads an index
    // instead of walking a table.
    const { getProgressByDomainByMonth } = await import('@ui/data/statistics');
    const lookups: [string, string, RegExp][] = [
      ['next position', 'SELECT IFNULL(MAX(position) + 1, 0) FROM student_skill', /USING COVERING INDEX student_skill_position/],
      ["classroom's tree", "SELECT * FROM classroom_skill WHERE classroom = 'c'", /USING INDEX classroom_skill_classroom/],
      ["node's children", "SELECT * FROM classroom_skill WHERE parent = 'a'", /USING INDEX classroom_skill_parent/],
      ["classroom's statistics", getProgressByDomainByMonth.replaceAll('?1', "'c'"), /USING INDEX student_classroom/],
    ];
    for (const [name, query, expected] of lookups) {
      const plan = await database.getConnector().select<{ detail: string }>(`EXPLAIN QUERY PLAN ${query}`);
      const details = plan.map((p) => p.detail).join('; ');
      expect(details, name).toMatch(expected);
      expect(details, name).not.toMatch(/SCAN (student_skill|student|classroom_skill)( |$|;)/);
    }
  });

  // What the start-up check sees: a file that holds anything the program
  // did not make is damaged, the same start as a torn file. A trigger would
  // otherwise run at the teacher's next change and ride along in backups.
  const dropAll = ['student_skill', 'student', 'classroom_skill', 'classroom', 'settings'].map((t) => `DROP TABLE ${t}`);
  const foreign: [string, string[], string][] = [
    ['a trigger', ['CREATE TRIGGER purge AFTER UPDATE ON student_skill BEGIN DELETE FROM student; END'], 'trigger purge'],
    ['a view', ['CREATE VIEW pupils AS SELECT * FROM student'], 'view pupils'],
    ['an unknown table', ['CREATE TABLE notes (text TEXT)'], 'table notes'],
    ['an unknown index', ['CREATE INDEX student_name ON student (name)'], 'index student_name'],
    ['a view alone in a file otherwise new', [...dropAll, 'CREATE VIEW v AS SELECT 1'], 'view v'],
  ];
  test.each(foreign)('checkSchema refuses a file holding %s and writes nothing to it', async (_name, statements, named) => {
    const { cmd, Database } = await freshLayer();
    await Database.initPath(cmd.home);
    const database = await Database.get();
    await database.createSchema();
    for (const statement of statements) await database.getConnector().execute(statement);
    const objects = 'SELECT type, name FROM sqlite_master ORDER BY type, name';
    const before = await database.getConnector().select(objects);
    await expect(database.checkSchema()).rejects.toThrow(`unknown schema objects: ${named}`);
    expect(await database.getConnector().select(objects)).toEqual(before);
  });

  test('the schema the page makes is accepted by the start-up check and by the native backup check', async () => {
    const { cmd, Database } = await freshLayer();
    await Database.initPath(cmd.home);
    const database = await Database.get();
    expect(await database.checkSchema()).toBe('new');
    await database.createSchema();
    expect(await database.checkSchema()).toBe('ready');
    await database.disconnect();
    await expect(cmd.call('check_backup', { path: join(cmd.home, 'data.sqlite') })).resolves.toBe(true);
  });

  test('a folder that has vanished fails with the bridge error, and a later call tries again', async () => {
    const { cmd, calls, Database } = await freshLayer();
    const gone = join(mkdtempSync(join(tmpdir(), 'tamarel-gone-')), 'removed');
    await Database.initPath(gone);
    await expect(Database.get()).rejects.toMatch(/unable to open database file/);
    await expect(Database.get()).rejects.toMatch(/unable to open database file/);
    expect(calls.filter((c) => c === 'plugin:sqlite-store|open')).toHaveLength(2);
    expect(existsSync(gone)).toBe(false);
    expect(cmd.events).toEqual([]);
  });
});

describe('with a new database', () => {
  let fx: DatabaseFixture;
  beforeAll(async () => {
    fx = await openDatabaseFixture();
  });
  afterAll(() => fx.close());
  afterEach(() => fx.reset());

  test('the schema has five tables with their columns in order and one version row', async () => {
    const columns = async (table: string) =>
      (await fx.select(`PRAGMA table_info(${table})`)).map((c) => [c.name, c.type, c.notnull, c.pk]);
    expect(await columns('settings')).toEqual([
      ['id', 'VARCHAR(32)', 0, 1],
      ['value', 'TEXT', 0, 0],
    ]);
    expect(await columns('classroom')).toEqual([
      ['id', 'VARCHAR(36)', 0, 1],
      ['name', 'VARCHAR(255)', 1, 0],
      ['startYear', 'INTEGER', 1, 0],
      ['archived', 'BOOLEAN', 1, 0],
    ]);
    expect(await columns('classroom_skill')).toEqual([
      ['id', 'VARCHAR(36)', 0, 1],
      ['classroom', 'VARCHAR(36)', 1, 0],
      ['parent', 'VARCHAR(36)', 0, 0],
      ['title', 'VARCHAR(255)', 1, 0],
      ['depth', 'INTEGER', 1, 0],
      ['options', 'TEXT', 0, 0],
    ]);
    expect(await columns('student')).toEqual([
      ['id', 'VARCHAR(36)', 0, 1],
      ['classroom', 'VARCHAR(36)', 1, 0],
      ['name', 'VARCHAR(255)', 1, 0],
      ['evaluation', 'TEXT', 0, 0],
      ['portrait', 'TEXT', 0, 0],
      ['child', 'VARCHAR(36)', 0, 0],
      ['synthesis', 'TEXT', 0, 0],
    ]);
    // The primary key of a pupil's node is (student, id).
    expect(await columns('student_skill')).toEqual([
      ['id', 'VARCHAR(36)', 1, 2],
      ['student', 'VARCHAR(36)', 1, 1],
      ['parent', 'VARCHAR(36)', 0, 0],
      ['title', 'VARCHAR(255)', 1, 0],
      ['depth', 'INTEGER', 1, 0],
      ['data', 'TEXT', 0, 0],
      ['position', 'INTEGER', 0, 0],
    ]);
    expect(await fx.select('SELECT id, value, typeof(value) AS type FROM settings')).toEqual([
      { id: 'version', value: '3', type: 'text' },
    ]);
    for (const table of ['classroom', 'classroom_skill', 'student', 'student_skill']) {
      expect(await fx.select(`SELECT * FROM ${table}`), table).toEqual([]);
    }
    expect(await fx.select("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name")).toEqual([
      { sql: 'CREATE INDEX classroom_skill_classroom ON classroom_skill (classroom)' },
      { sql: 'CREATE INDEX classroom_skill_parent ON classroom_skill (parent)' },
      { sql: 'CREATE INDEX student_classroom ON student (classroom)' },
      { sql: 'CREATE INDEX student_skill_position ON student_skill (position)' },
    ]);
    // A second creation on the same file fails on the version row.
    await expect(fx.database.createSchema()).rejects.toMatch(/UNIQUE constraint failed: settings.id/);
  });

  test('the connector is the connection of the database file', async () => {
    expect(fx.database.getConnector().path).toBe(join(fx.cmd.home, 'data.sqlite'));
  });

  test('a classroom created from 3 domains x 2 main skills x 2 skills has 21 rows in pre-order with new ids', async () => {
    const model = gridModel(3, 2, 2);
    const id = await fx.database.createClassroom('Moyens', 2024, model);
    expect(id).toMatch(UUID);
    expect(await fx.select('SELECT * FROM classroom')).toEqual([{ id, name: 'Moyens', startYear: 2024, archived: 0 }]);

    const rows = await fx.select('SELECT * FROM classroom_skill ORDER BY rowid');
    const expectedTitles = model.skills.flatMap((d) => [
      d.title,
      ...(d.skills ?? []).flatMap((m) => [m.title, ...(m.skills ?? []).map((s) => s.title)]),
    ]);
    expect(rows.map((r) => r.title)).toEqual(expectedTitles);
    expect(new Set(rows.map((r) => r.id)).size).toBe(21);
    for (const row of rows) {
      expect(row.id).toMatch(UUID);
      expect(row.classroom).toBe(id);
    }
    const byId = new Map(rows.map((r) => [r.id, r]));
    for (const row of rows) {
      const parent = row.parent === null ? undefined : byId.get(row.parent);
      expect(row.depth).toBe(parent ? (parent.depth as number) + 1 : 0);
      if (parent) expect(String(row.title).startsWith(String(parent.title))).toBe(true);
    }
    expect(rows[0].options).toBe('{"color":"#000000","icon":"fa-solid fa-0"}');
    expect(rows[1].options).toBeNull();

    const tree = await fx.database.getClassroomSkillsTree(id);
    expect(tree.map((d) => [d.title, d.depth, d.color, d.icon])).toEqual([
      ['D0', 0, '#000000', 'fa-solid fa-0'],
      ['D1', 0, '#000001', 'fa-solid fa-1'],
      ['D2', 0, '#000002', 'fa-solid fa-2'],
    ]);
    expect(tree[2].skills![1]).toStrictEqual({
      id: rows[18].id,
      title: 'D2M1',
      depth: 1,
      skills: [
        { id: rows[19].id, depth: 2, title: 'D2M1S0' },
        { id: rows[20].id, depth: 2, title: 'D2M1S1' },
      ],
    });
  });

  test('the skill rows go in together or not at all', async () => {
    const model = gridModel(2, 1, 2);
    (model.skills[1].skills![0].skills![1] as { title: unknown }).title = null;
    await expect(fx.database.createClassroom('Moyens', 2024, model)).rejects.toMatch(
      /NOT NULL constraint failed: classroom_skill.title/,
    );
    expect(await fx.select('SELECT name FROM classroom')).toEqual([{ name: 'Moyens' }]);
    expect(await fx.select('SELECT * FROM classroom_skill')).toEqual([]);
  });

  test('a domain with NULL options reads with empty colour and icon; an orphan row is left out', async () => {
    const id = await fx.database.createClassroom('Petits', 2024, gridModel(1, 1, 1));
    const [domain] = await fx.database.getClassroomSkillsTree(id);
    await fx.database.updateClassroomSkillOptions(domain.id, null);
    await fx.execute('INSERT INTO classroom_skill VALUES (?1, ?2, ?3, ?4, ?5, ?6)', ['orphan', id, 'no-such-node', 'Orpheline', 2, null]);
    const tree = await fx.database.getClassroomSkillsTree(id);
    expect(tree).toStrictEqual([{ ...domain, color: '', icon: '' }]);
    expect(JSON.stringify(tree)).not.toContain('Orpheline');
  });

  test("each pupil's rows get positions after every older row; a pupil-only skill comes last among its siblings", async () => {
    const classroom = await fx.database.createClassroom('Grands', 2024, gridModel(2, 2, 2));
    const first = await fx.database.createStudent(classroom, 'Léa');
    const second = await fx.database.createStudent(classroom, 'Hugo');
    const positions = async (student: string) =>
      (await fx.select('SELECT position FROM student_skill WHERE student = ?1 ORDER BY rowid', [student])).map(
        (r) => r.position as number,
      );
    const firstPositions = await positions(first);
    const secondPositions = await positions(second);
    expect(firstPositions).toEqual(Array.from({ length: 14 }, (_, k) => k));
    expect(secondPositions).toEqual(Array.from({ length: 14 }, (_, k) => 14 + k));

    const [domain] = await fx.database.getStudentSkillsTree(first);
    const mainSkill = domain.skills![0];
    const own = await fx.database.addSkillToStudent(first, mainSkill.id, 'Je saute.');
    expect(own).toMatch(UUID);
    const tree = await fx.database.getStudentSkillsTree(first);
    expect(tree[0].skills![0].skills!.map((s) => s.title)).toEqual(['D0M0S0', 'D0M0S1', 'Je saute.']);
    expect(tree[0].skills![0].skills![2]).toStrictEqual({
      id: own,
      title: 'Je saute.',
      depth: 2,
      comment: '',
      obtainingMonth: '',
      valid: false,
      picture: '',
    });
    expect(await positions(first)).toEqual([...firstPositions, 28]);
  });

  test("a pupil's skill whose result is NULL reads as the default result", async () => {
    const classroom = await fx.database.createClassroom('Petits', 2024, gridModel(1, 1, 1));
    const pupil = await fx.database.createStudent(classroom, 'Léa');
    const { id } = (await fx.database.getStudentSkillsTree(pupil))[0].skills![0].skills![0];
    await fx.database.updateStudentSkillOptions(pupil, id, { comment: 'Oui', obtainingMonth: 'Mai', valid: true, picture: '' });
    await fx.database.updateStudentSkillOptions(pupil, id, null);
    expect(await fx.select('SELECT data FROM student_skill WHERE id = ?1', [id])).toEqual([{ data: null }]);
    expect(await fx.database.getStudentSkill(pupil, id)).toStrictEqual({
      id,
      title: 'D0M0S0',
      depth: 2,
      comment: '',
      obtainingMonth: '',
      valid: false,
      picture: '',
    });
  });
});
