// The database schema, version 3. Foreign keys are declared for the record
// but not enforced: the connection is opened with them switched off, and the
// delete operations remove a parent row before its children.

/** The `settings` row that holds the schema version. */
export const SCHEMA_VERSION_KEY = 'version';
export const SCHEMA_VERSION = 3;

/** Every table of the schema, in the order in which they are created. */
export const SCHEMA_TABLES = ['settings', 'classroom', 'classroom_skill', 'student', 'student_skill'] as const;

export const CREATE_SETTINGS_TABLE = `CREATE TABLE IF NOT EXISTS settings (
  id VARCHAR(32) PRIMARY KEY,
  value TEXT
)`;

export const INSERT_SCHEMA_VERSION = 'INSERT INTO settings VALUES (?1, ?2)';

export const SELECT_SCHEMA_VERSION = 'SELECT value FROM settings WHERE id = ?1';

export const UPDATE_SCHEMA_VERSION = 'UPDATE settings SET value = ?2 WHERE id = ?1';

export const CREATE_CLASSROOM_TABLE = `CREATE TABLE IF NOT EXISTS classroom (
  id VARCHAR(36) PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  startYear INTEGER NOT NULL,
  archived BOOLEAN NOT NULL
)`;

export const CREATE_CLASSROOM_SKILL_TABLE = `CREATE TABLE IF NOT EXISTS classroom_skill (
  id VARCHAR(36) PRIMARY KEY,
  classroom VARCHAR(36) NOT NULL,
  parent VARCHAR(36),
  title VARCHAR(255) NOT NULL,
  depth INTEGER NOT NULL,
  options TEXT,
  FOREIGN KEY (classroom) REFERENCES classroom (id),
  FOREIGN KEY (parent) REFERENCES classroom_skill (id)
)`;

export const CREATE_STUDENT_TABLE = `CREATE TABLE IF NOT EXISTS student (
  id VARCHAR(36) PRIMARY KEY,
  classroom VARCHAR(36) NOT NULL,
  name VARCHAR(255) NOT NULL,
  evaluation TEXT,
  portrait TEXT,
  child VARCHAR(36),
  synthesis TEXT,
  FOREIGN KEY (classroom) REFERENCES classroom (id)
)`;

/**
 * The changes that bring a file of an older version to this one, each under
 * the version it produces, oldest first. A new file is made at the newest
 * version directly by the statements above, so each step must leave a file
 * equal to a new one: a column added at the end of its table, where the
 * CREATE statement has it too, keeps every `SELECT *` the same shape.
 */
export const SCHEMA_MIGRATIONS: readonly SchemaMigration[] = [
  // The pupil's portrait, a picture of the data folder (relative path), NULL
  // when none; and the child a row is, the same in each classroom he went
  // through: until now every pupil was a child of his own.
  {
    version: 2,
    statements: [
      'ALTER TABLE student ADD COLUMN portrait TEXT',
      'ALTER TABLE student ADD COLUMN child VARCHAR(36)',
      'UPDATE student SET child = id',
    ],
  },
  // The end-of-cycle summary of a grande section pupil: the levels the
  // teacher chose and the texts typed, as JSON; NULL while nothing is.
  {
    version: 3,
    statements: ['ALTER TABLE student ADD COLUMN synthesis TEXT'],
  },
];

export interface SchemaMigration {
  version: number;
  statements: readonly string[];
}

/** What opening a file of schema version `found` (the text of its version row) takes. */
export type SchemaUpgrade =
  | { kind: 'current' }
  | { kind: 'older'; from: number; steps: readonly SchemaMigration[] }
  | { kind: 'newer'; version: string }
  | { kind: 'unknown'; version: string | null };

export function schemaUpgrade(found: string | null): SchemaUpgrade {
  if (found === null || !/^[0-9]{1,9}$/.test(found)) return { kind: 'unknown', version: found };
  const version = Number(found);
  if (version > SCHEMA_VERSION) return { kind: 'newer', version: found };
  if (version === SCHEMA_VERSION) return { kind: 'current' };
  const steps = SCHEMA_MIGRATIONS.filter((step) => step.version > version);
  // A version older than every step's source has no path to this one.
  if (version < 1 || steps.length !== SCHEMA_VERSION - version) return { kind: 'unknown', version: found };
  return { kind: 'older', from: version, steps };
}

// A pupil's copy of a classroom node keeps the classroom node's identifier,
// so the identifier is unique per pupil only. The parent reference names the
// copy's parent in the same pupil, hence the composite reference.
export const CREATE_STUDENT_SKILL_TABLE = `CREATE TABLE IF NOT EXISTS student_skill (
  id VARCHAR(36) NOT NULL,
  student VARCHAR(36) NOT NULL,
  parent VARCHAR(36),
  title VARCHAR(255) NOT NULL,
  depth INTEGER NOT NULL,
  data TEXT,
  position INTEGER DEFAULT 0,
  PRIMARY KEY (student, id),
  FOREIGN KEY (student) REFERENCES student (id),
  FOREIGN KEY (student, parent) REFERENCES student_skill (student, id)
)`;

/** Inserts one `classroom_skill` row: id, classroom, parent, title, depth, options. */
export const INSERT_CLASSROOM_SKILL = 'INSERT INTO classroom_skill VALUES (?1, ?2, ?3, ?4, ?5, ?6)';

/**
 * Inserts one `student_skill` row: id, student, parent, title, depth, data.
 * Its position is one more than the greatest of the whole table, so a pupil's
 * rows read by position come in the order in which they were created.
 */
export const INSERT_STUDENT_SKILL =
  'INSERT INTO student_skill VALUES (?1, ?2, ?3, ?4, ?5, ?6, (SELECT IFNULL(MAX(position) + 1, 0) FROM student_skill))';

/**
 * Copies a classroom's whole tree into one pupil (?1: classroom, ?2: pupil,
 * ?3: the result a skill starts with), in one statement so that no row has
 * to travel through the bridge. The copies keep the classroom nodes'
 * identifiers and options; they take the positions that INSERT_STUDENT_SKILL
 * would give them row after row, in the order the classroom's rows were made.
 */
export const COPY_CLASSROOM_SKILLS_TO_STUDENT = `INSERT INTO student_skill (id, student, parent, title, depth, data, position)
  SELECT id, ?2, parent, title, depth, CASE WHEN depth = 2 THEN ?3 ELSE options END,
      (SELECT IFNULL(MAX(position) + 1, 0) FROM student_skill) + ROW_NUMBER() OVER (ORDER BY rowid) - 1
    FROM classroom_skill
    WHERE classroom = ?1
    ORDER BY rowid`;

/**
 * The indexes that keep each operation's cost independent of the other
 * classrooms kept in the file (archived years included): without them SQLite
 * reads whole tables for the next pupil-skill position and for a classroom's
 * pupils and tree. A skill renamed in every pupil still reads the pupils'
 * table whole: an index on the skill alone would be written at every insert
 * of random identifiers all over it, which costs each new classroom more
 * than a rare rename saves. The schema version is unchanged: an older file
 * gets them when it is opened, and nothing else in it changes.
 */
export const SCHEMA_INDEXES: readonly SchemaIndex[] = [
  schemaIndex('student_skill_position', 'student_skill', 'position'),
  schemaIndex('student_classroom', 'student', 'classroom'),
  schemaIndex('classroom_skill_classroom', 'classroom_skill', 'classroom'),
  schemaIndex('classroom_skill_parent', 'classroom_skill', 'parent'),
];

type SchemaTable = (typeof SCHEMA_TABLES)[number];

interface SchemaIndex {
  name: string;
  table: SchemaTable;
  sql: string;
}

// The native backup check keeps its own copy of these names (it runs with
// no page); a native test reads this file to see that both agree.
function schemaIndex(name: string, table: SchemaTable, columns: string): SchemaIndex {
  return { name, table, sql: `CREATE INDEX IF NOT EXISTS ${name} ON ${table} (${columns})` };
}

export const SCHEMA_TABLE_NAMES = "SELECT name FROM sqlite_master WHERE type = 'table'";

/** Every object of a database file, one row of `sqlite_master` each. */
export const SCHEMA_OBJECTS = 'SELECT type, name, tbl_name, sql FROM sqlite_master';

export interface SchemaObjectRow {
  type: string;
  name: string;
  tbl_name: string;
  sql: string | null;
}

const SQLITE_TABLES = new Set(['sqlite_sequence', 'sqlite_stat1', 'sqlite_stat4']);

/**
 * The objects of a database that this program did not make: anything but
 * its tables and indexes, and SQLite's own (a primary key's index, the
 * statistics). A trigger among them would run at the teacher's next change.
 * An older file may lack some of the indexes; they are added when it opens.
 */
export function foreignSchemaObjects(rows: readonly SchemaObjectRow[]): SchemaObjectRow[] {
  const tables = new Set<string>(SCHEMA_TABLES);
  const known = (row: SchemaObjectRow): boolean => {
    if (row.name.startsWith('sqlite_')) {
      // SQLite names these itself and refuses them in CREATE statements.
      if (row.type === 'index') return row.name.startsWith('sqlite_autoindex_') && row.sql === null && tables.has(row.tbl_name);
      return row.type === 'table' && SQLITE_TABLES.has(row.name);
    }
    // A virtual table of our name would run a module's code, not ours.
    if (row.type === 'table') return row.name === row.tbl_name && tables.has(row.name) && /^CREATE TABLE/i.test(row.sql ?? '');
    if (row.type === 'index') return SCHEMA_INDEXES.some((index) => index.name === row.name && index.table === row.tbl_name);
    return false;
  };
  return rows.filter((row) => !known(row));
}
