// A new database opened through the data layer, shared by the cases of one suite.
import { Database } from '@ui/data/Database';
import { setTransport } from '@ui/host/transport';
import { startCmd, type CmdProcess } from '../support/cmdTransport';

export type Row = Record<string, unknown>;

export interface DatabaseFixture {
  cmd: CmdProcess;
  database: Database;
  /** Reads rows straight through the bridge. */
  select(query: string, params?: unknown[]): Promise<Row[]>;
  execute(query: string, params?: unknown[]): Promise<unknown>;
  /** Undoes what a test did: its triggers, then every data row. */
  reset(): Promise<void>;
  close(): Promise<void>;
}

/** A command runner with a fresh home and a new database in it, opened through the layer. */
export async function openDatabaseFixture(): Promise<DatabaseFixture> {
  const cmd = startCmd();
  setTransport(cmd);
  await Database.initPath(cmd.home);
  const database = await Database.get();
  await database.createSchema();
  const connector = database.getConnector();
  const select = (query: string, params: unknown[] = []) => connector.select(query, params as never) as Promise<Row[]>;
  const execute = (query: string, params: unknown[] = []) => connector.execute(query, params as never);
  return {
    cmd,
    database,
    select,
    execute,
    async reset() {
      for (const { name } of await select("SELECT name FROM sqlite_master WHERE type = 'trigger'")) {
        await execute(`DROP TRIGGER "${String(name)}"`);
      }
      await database.clean();
    },
    close: () => cmd.close(),
  };
}

/** Makes every statement of `kind` on `table` fail with `message`, until the fixture is reset. */
export async function refuse(fixture: DatabaseFixture, kind: 'INSERT' | 'UPDATE' | 'DELETE', table: string, message = 'refusé') {
  await fixture.execute(
    `CREATE TRIGGER "refuse_${kind}_${table}" BEFORE ${kind} ON ${table} BEGIN SELECT RAISE(ABORT, '${message}'); END`,
  );
}
