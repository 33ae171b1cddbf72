// SqlConnection against the real bridge in tamarel-cmd and real SQLite files.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport } from '@ui/host/transport';
import { SqlConnection } from '@ui/data/SqlConnection';
import { startCmd, type CmdProcess } from './support/cmdTransport';

let cmd: CmdProcess;
let path: string;

beforeEach(() => {
  cmd = startCmd();
  setTransport(cmd);
  path = join(cmd.home, 'data.sqlite');
});

afterEach(async () => {
  await cmd.close();
});

const CREATE_CLASSROOM = 'CREATE TABLE classroom (id TEXT PRIMARY KEY, name TEXT NOT NULL, archived INTEGER)';

describe('opening and closing', () => {
  it('opens a new file, answers the connection and closes once', async () => {
    const db = await SqlConnection.open(path, { disable_foreign_keys: true });
    expect(db.path).toBe(path);
    expect(existsSync(path)).toBe(true);

    expect(await db.close()).toBe(true);
    await expect(db.close()).rejects.toBe(`Not connected to ${path}`);
    await expect(db.select('SELECT 1')).rejects.toBe(`Not connected to ${path}`);
  });

  it('passes the bridge text on when the directory does not exist', async () => {
    const missing = join(cmd.home, 'nowhere', 'data.sqlite');
    await expect(SqlConnection.open(missing)).rejects.toBe('unable to open database file');
    await expect(new SqlConnection(missing).execute('SELECT 1')).rejects.toBe(`Not connected to ${missing}`);
  });

  it('refuses an option of the wrong type before opening anything', async () => {
    const db = new SqlConnection(path);
    await expect(db.connect({ disable_foreign_keys: 'yes' } as never)).rejects.toBe(
      'invalid args `disable_foreign_keys` for command `plugin:sqlite-store|open`: expected a boolean',
    );
    expect(existsSync(path)).toBe(false);
  });

  it('switches foreign keys off only when asked', async () => {
    const setUp = async (db: SqlConnection) => {
      await db.execute('CREATE TABLE parent (id INTEGER PRIMARY KEY)');
      await db.execute('CREATE TABLE child (parent INTEGER REFERENCES parent(id))');
      await db.execute('INSERT INTO parent VALUES (1)');
      await db.execute('INSERT INTO child VALUES (1)');
    };
    const enforced = await SqlConnection.open(join(cmd.home, 'enforced.sqlite'));
    await setUp(enforced);
    await expect(enforced.execute('DELETE FROM parent')).rejects.toBe('FOREIGN KEY constraint failed');

    const relaxed = await SqlConnection.open(join(cmd.home, 'relaxed.sqlite'), { disable_foreign_keys: true });
    await setUp(relaxed);
    expect(await relaxed.execute('DELETE FROM parent')).toBe(true);
  });

  it('loads "store.sqlite" from the application data directory', async () => {
    const db = await SqlConnection.load();
    const expected = join(cmd.env.XDG_DATA_HOME, 'fr.tamarel-app', 'store.sqlite');
    expect(db.path).toBe(expected);
    expect(existsSync(expected)).toBe(true);
    expect(await db.select('SELECT 1 AS one')).toEqual([{ one: 1 }]);
  });
});

describe('statements', () => {
  let db: SqlConnection;
  beforeEach(async () => {
    db = await SqlConnection.open(path, { disable_foreign_keys: true });
    await db.execute(CREATE_CLASSROOM);
  });

  it('maps values both ways', async () => {
    await db.execute('CREATE TABLE cell (v)');
    await db.execute('INSERT INTO cell VALUES (?1)', [[null], [true], [false], [-42], ['é "x"'], [{ b: 1, a: [1, 'z'] }]] as never);
    expect(await db.select('SELECT typeof(v) AS type, v FROM cell ORDER BY rowid')).toEqual([
      { type: 'null', v: null },
      { type: 'integer', v: 1 },
      { type: 'integer', v: 0 },
      { type: 'integer', v: -42 },
      { type: 'text', v: 'é "x"' },
      { type: 'text', v: '{"a":[1,"z"],"b":1}' },
    ]);
    expect(
      await db.selectFirst(
        "SELECT 1.5 AS r, 1 / 0 AS by_zero, 1e999 AS inf, x'00ff' AS bytes, CAST(x'41ff' AS TEXT) AS bad, 1 AS id, 2 AS id",
      ),
    ).toEqual({ r: 1.5, by_zero: null, inf: null, bytes: [0, 255], bad: 'A\uFFFD', id: 1 });
  });

  it('answers every error text and stays usable', async () => {
    const failures: [Promise<unknown>, string][] = [
      [db.execute('DELETE FROM classroom; DELETE FROM classroom'), 'Multiple statements provided'],
      [db.execute('SELECT 1'), 'Execute returned results - did you mean to call query?'],
      [db.execute('INSERT INTO classroom VALUES (?1, ?2, ?3)', ['a']), 'Wrong number of parameters passed to query. Got 1, needed 3'],
      [db.select('SELECT ?1', [1, 2, 3]), 'Wrong number of parameters passed to query. Got 2, needed 1'],
      [db.select('SELECT * FROM nope'), 'no such table: nope'],
      [db.execute('INSERT INTO classroom VALUES (?1, ?2, ?3)', ['a', 'PS', 0.5]), 'Unsupported number 0.5 for parameter 3: only whole numbers from -9223372036854775808 to 9223372036854775807 are accepted'],
    ];
    for (const [call, text] of failures) await expect(call).rejects.toBe(text);
    await expect(db.selectFirst('SELECT * FROM classroom')).rejects.toThrow(new Error('No results'));
    expect(await db.execute('INSERT INTO classroom VALUES (?1, ?2, ?3)', ['a', 'PS', false])).toBe(true);
    expect(await db.selectFirst('SELECT * FROM classroom')).toEqual({ id: 'a', name: 'PS', archived: 0 });
  });

  it('rolls a multi-row call back entirely when a later row fails', async () => {
    await expect(
      db.execute('INSERT INTO classroom VALUES (?1, ?2, ?3)', [
        ['a', 'PS', 0],
        ['b', 'MS', 0],
        ['a', 'GS', 0],
      ]),
    ).rejects.toBe('UNIQUE constraint failed: classroom.id');
    expect(await db.select('SELECT id FROM classroom')).toEqual([]);
  });

  it('runs a batch all or nothing', async () => {
    expect(
      await db.batch([
        ['INSERT INTO classroom VALUES (?1, ?2, ?3)', ['a', 'PS', 0]],
        ['UPDATE classroom SET archived = ?1 WHERE id = ?2', [true, 'a']],
      ]),
    ).toBe(true);
    await expect(
      db.batch([
        ['DELETE FROM classroom', []],
        ['INSERT INTO classroom (id) VALUES (?1)', ['b']],
      ]),
    ).rejects.toBe('NOT NULL constraint failed: classroom.name');
    expect(await db.select('SELECT id, archived FROM classroom')).toEqual([{ id: 'a', archived: 1 }]);
  });

  it('sets pragmas with numbers and texts', async () => {
    expect(await db.setPragma('user_version', 3)).toBe(true);
    expect(await db.select('PRAGMA user_version')).toEqual([{ user_version: 3 }]);
    expect(await db.setPragma('temp_store', 'MEMORY')).toBe(true);
    expect(await db.select('PRAGMA temp_store')).toEqual([{ temp_store: 2 }]);
  });
});

describe('ordering', () => {
  it('applies 1,000 updates sent without waiting in the order sent', async () => {
    const db = await SqlConnection.open(path, { disable_foreign_keys: true });
    await db.execute('CREATE TABLE result (id TEXT PRIMARY KEY, data TEXT)');
    await db.execute("INSERT INTO result VALUES ('r', '')");
    // Every applied update leaves a line, so any reordering shows, not only a stale last value.
    await db.execute('CREATE TABLE history (data TEXT)');
    await db.execute('CREATE TRIGGER keep AFTER UPDATE ON result BEGIN INSERT INTO history VALUES (new.data); END');
    // The order is what is under test, not durability: without a sync per
    // commit the thousand transactions take a fraction of a second.
    await db.setPragma('synchronous', 'OFF');

    const sent = Array.from({ length: 1000 }, (_, i) => JSON.stringify({ month: i + 1 }));
    const updates = sent.map((data) => db.execute('UPDATE result SET data = ?1 WHERE id = ?2', [data, 'r']));
    const last = db.selectFirst<{ data: string }>("SELECT data FROM result WHERE id = 'r'");

    expect(await last).toEqual({ data: '{"month":1000}' });
    expect(await Promise.all(updates)).toEqual(Array(1000).fill(true));
    const applied = await db.select<{ data: string }>('SELECT data FROM history ORDER BY rowid');
    expect(applied.map((row) => row.data)).toEqual(sent);
  });

  it('does not let a failed statement block the next one', async () => {
    const db = await SqlConnection.open(path);
    await db.execute(CREATE_CLASSROOM);

    const failed = db.execute('INSERT INTO classroom VALUES (?1, ?2, ?3)', [
      ['a', 'PS', 0],
      ['a', 'MS', 0],
    ]);
    const broken = db.execute('INSERT INTO nope VALUES (1)');
    const next = db.execute('INSERT INTO classroom VALUES (?1, ?2, ?3)', ['b', 'GS', 0]);
    const read = db.select('SELECT id FROM classroom');

    await expect(failed).rejects.toBe('UNIQUE constraint failed: classroom.id');
    await expect(broken).rejects.toBe('no such table: nope');
    expect(await next).toBe(true);
    expect(await read).toEqual([{ id: 'b' }]);
  });
});
