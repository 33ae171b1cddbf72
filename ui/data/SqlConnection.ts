// The page's handle on one SQLite database of the host's store bridge. It
// holds only the path: the host keeps the connection, and every call names
// the database by this path.
import { invoke } from '../host/transport';

/** A value the bridge binds as a parameter; arrays and objects are stored as compact JSON. */
export type BridgeValue = null | boolean | number | string | BridgeValue[] | { [key: string]: BridgeValue };

/** One result row, keyed by column name. */
export type Row = Record<string, unknown>;

export interface OpenOptions {
  /** Switches foreign-key enforcement off on the new connection. */
  disable_foreign_keys?: boolean | null;
}

/** A statement text and its parameters, as one step of `batch`. */
export type BatchQuery = [query: string, params: readonly BridgeValue[]];

const command = (name: string) => `plugin:sqlite-store|${name}`;

/**
 * Failures of the bridge reject with its error text (a string), as every
 * host call does; the two failures this class raises itself, "No results"
 * and "Unable to open database ...", are `Error`s with that message.
 */
export class SqlConnection {
  constructor(readonly path: string) {}

  /** Opens `path` and completes with its connection. */
  static async open(path: string, options?: OpenOptions): Promise<SqlConnection> {
    const connection = new SqlConnection(path);
    if ((await connection.connect(options)) !== true) throw new Error(`Unable to open database ${path}.`);
    return connection;
  }

  /** Opens "store.sqlite" in the application data directory. */
  static async load(options?: OpenOptions): Promise<SqlConnection> {
    const path = await invoke<string>(command('load'), { options: options ?? {} });
    return new SqlConnection(path);
  }

  connect(options?: OpenOptions): Promise<boolean> {
    return invoke<boolean>(command('open'), { dbPath: this.path, options: options ?? {} });
  }

  select<T = Row>(query: string, params: readonly BridgeValue[] = []): Promise<T[]> {
    return invoke<T[]>(command('select'), { dbPath: this.path, query, params });
  }

  async selectFirst<T = Row>(query: string, params: readonly BridgeValue[] = []): Promise<T> {
    const rows = await this.select<T>(query, params);
    if (rows.length === 0) throw new Error('No results');
    return rows[0];
  }

  /**
   * Runs one statement. When the first parameter is itself an array, each
   * element is one row's parameters, all run in one transaction that is
   * rolled back entirely on the first failure.
   */
  execute(query: string, params: readonly BridgeValue[] = []): Promise<boolean> {
    return invoke<boolean>(command('execute'), { dbPath: this.path, query, params });
  }

  /** Runs every statement in one transaction, all or nothing. */
  batch(queries: readonly BatchQuery[]): Promise<boolean> {
    return invoke<boolean>(command('batch'), { dbPath: this.path, queries });
  }

  /** Runs "PRAGMA key = value" with the value written as JSON (a text between double quotes). */
  setPragma(key: string, value: BridgeValue): Promise<boolean> {
    return invoke<boolean>(command('set_pragma'), { dbPath: this.path, key, value });
  }

  close(): Promise<boolean> {
    return invoke<boolean>(command('close'), { dbPath: this.path });
  }
}
