// The one access object of the data layer: every read or write of
// classrooms, pupils and results goes through here, as SQL statements with
// positional parameters (user data never enters the SQL text).
//
// Composite operations are plain sequences of statements: only the
// multi-row inserts run in one transaction, so a failure halfway leaves the
// earlier steps done. Deletes never touch picture files.
import { keepDatabaseBeforeUpgrade } from '../host/commands';
import { join } from '../host/path';
import { AppError, logFailure } from './AppError';
import { DATABASE_FILE, defaultSkillResult } from './constants';
import { sortByName } from './frenchOrder';
import { newId } from './ids';
import {
  CREATE_CLASSROOM_SKILL_TABLE,
  CREATE_CLASSROOM_TABLE,
  CREATE_SETTINGS_TABLE,
  CREATE_STUDENT_SKILL_TABLE,
  CREATE_STUDENT_TABLE,
  INSERT_CLASSROOM_SKILL,
  INSERT_SCHEMA_VERSION,
  INSERT_STUDENT_SKILL,
  COPY_CLASSROOM_SKILLS_TO_STUDENT,
  SCHEMA_VERSION,
  SCHEMA_TABLES,
  SCHEMA_VERSION_KEY,
  SCHEMA_INDEXES,
  SCHEMA_TABLE_NAMES,
  SCHEMA_OBJECTS,
  SELECT_SCHEMA_VERSION,
  UPDATE_SCHEMA_VERSION,
  foreignSchemaObjects,
  schemaUpgrade,
  type SchemaObjectRow,
} from './schema';
import { schoolYearText } from './schoolYear';
import { SkillMapper, assembleSkillsTree } from './SkillMapper';
import {
  isRecorded,
  mergeGroupResult,
  readStoredResult,
  type DeletionCounts,
  type GroupValidation,
  type StoredResult,
} from './skillResults';
import { SqlConnection, type BatchQuery } from './SqlConnection';
import { SYNTHESIS_DOMAINS, SYNTHESIS_ROWS, fillSynthesis, type SynthesisDocument, type SynthesisLevel, type SynthesisSettings } from './synthesis';
import type {
  ClassroomRow,
  ClassroomSkillRow,
  DomainOptions,
  EarlierYear,
  NextYear,
  SkillNode,
  SkillResult,
  SkillsModel,
  SqlValue,
  StudentListItem,
  StudentRow,
  StudentSkillRow,
} from './types';

const GET_STUDENTS = `SELECT student.id, student.name, COUNT(student_skill.id) AS valid
  FROM student
  LEFT JOIN student_skill ON student.id = student_skill.student
    AND student_skill.data LIKE '%"valid":true%' AND student_skill.data NOT NULL
  WHERE student.classroom = ?1
  GROUP BY student.id
  ORDER BY student.name`;

const DELETE_CLASSROOM_STUDENT_SKILLS = `DELETE FROM student_skill WHERE student_skill.student IN (
  SELECT student.id FROM student
  INNER JOIN student_skill ON student.id = student_skill.student
  WHERE student.classroom = ?1
)`;

// The pupils' copies of a node and of everything below it, pupil-only nodes
// included (?1: the node, ?2: its classroom). Through the primary key
// (student, id): the table has no index on the node alone.
const DOOMED_STUDENT_SKILLS = `WITH RECURSIVE doomed(student, id, depth, data) AS (
    SELECT student, id, depth, data FROM student_skill
      WHERE student IN (SELECT id FROM student WHERE classroom = ?2) AND id = ?1
    UNION
    SELECT child.student, child.id, child.depth, child.data FROM student_skill child
      JOIN doomed ON child.student = doomed.student AND child.parent = doomed.id
      WHERE doomed.depth < 2
  )
  SELECT student, data FROM doomed WHERE depth = 2`;

const CLASSROOM_SKILLS_BELOW = `WITH RECURSIVE below(id, depth) AS (
    SELECT id, depth FROM classroom_skill WHERE id = ?1
    UNION
    SELECT child.id, child.depth FROM classroom_skill child JOIN below ON child.parent = below.id WHERE below.depth < 2
  )
  SELECT COUNT(*) AS n FROM below WHERE depth = 2`;

const UPDATE_STUDENT_SKILL_DATA = 'UPDATE student_skill SET data = ?1 WHERE student = ?2 AND id = ?3';

const OPEN_OPTIONS = { disable_foreign_keys: true } as const;

const CLEANED_TABLES = ['student_skill', 'student', 'classroom_skill', 'classroom'] as const;

export class Database {
  private static path: string | undefined;
  private static instance: Database | undefined;
  private static opening: Promise<Database> | undefined;

  private constructor(private readonly connection: SqlConnection) {}

  /** Keeps the data folder's "data.sqlite" as the database path. */
  static async initPath(dataFolder: string): Promise<string> {
    const path = await join(dataFolder, DATABASE_FILE);
    Database.path = path;
    return path;
  }

  static getDbFilePath(): string | undefined {
    return Database.path;
  }

  /**
   * The single instance, opened on first use. Calls that arrive while the
   * first opening is under way wait for that same opening.
   */
  static get(): Promise<Database> {
    if (Database.instance) return Promise.resolve(Database.instance);
    if (!Database.opening) {
      // A failed opening is forgotten, so a later call tries again.
      Database.opening = Database.open().finally(() => {
        Database.opening = undefined;
      });
    }
    return Database.opening;
  }

  private static async open(): Promise<Database> {
    const path = Database.path;
    if (path === undefined) throw new AppError("Le chemin de la base de données n'est pas défini.");
    // SQLite creates the file when it does not exist.
    const connection = await SqlConnection.open(path, OPEN_OPTIONS);
    const database = new Database(connection);
    Database.instance = database;
    await database.addIndexes();
    return database;
  }

  /**
   * Gives a file made before the indexes existed those of its tables that
   * are there. A new file has no tables yet at this point: the schema creates
   * them there. A failure costs speed only, so the file is used without it.
   */
  private async addIndexes(): Promise<void> {
    try {
      const tables = new Set((await this.select<{ name: string }>(SCHEMA_TABLE_NAMES)).map((row) => row.name));
      for (const index of SCHEMA_INDEXES) if (tables.has(index.table)) await this.execute(index.sql);
    } catch (e) {
      console.error(e);
    }
  }

  /**
   * Brings a file that `checkSchema` found ready to this program's schema
   * version, once: a copy of the file as it was goes into the data folder's
   * "backups" first (the daily copy is taken only once the start is over, and
   * may be from before today's changes), then every step and, last, the new
   * version row are written in one transaction, so that a failure leaves the
   * file as it was. A file of a newer version, or of none this program knows,
   * is refused untouched. Completes with the version it migrated from, or
   * null when the file was already current. Fails with an AppError, shown.
   */
  async migrate(dataFolder: string): Promise<number | null> {
    const found = await this.select<{ value: unknown }>(SELECT_SCHEMA_VERSION, [SCHEMA_VERSION_KEY]);
    const value = found.length === 1 && found[0].value !== null ? String(found[0].value) : null;
    const upgrade = schemaUpgrade(value);
    const where = `Le fichier de données ${DATABASE_FILE} du dossier «\u00a0${dataFolder}\u00a0»`;
    switch (upgrade.kind) {
      case 'current':
        return null;
      case 'newer':
        throw new AppError(
          `${where} vient d'une version plus récente de Tamarel (version ${upgrade.version.slice(0, 20)}) : cette version ne peut pas l'utiliser et n'y a rien écrit. Installez la dernière version de Tamarel.`,
          { lasting: true },
        );
      case 'unknown':
        throw new AppError(`${where} vient d'une version inconnue de Tamarel : Tamarel ne l'a pas utilisé et n'y a rien écrit.`, {
          lasting: true,
        });
    }
    try {
      await keepDatabaseBeforeUpgrade(dataFolder);
      const queries: BatchQuery[] = upgrade.steps.flatMap((step) => step.statements.map((sql): BatchQuery => [sql, []]));
      queries.push([UPDATE_SCHEMA_VERSION, [SCHEMA_VERSION_KEY, SCHEMA_VERSION]]);
      await this.connection.batch(queries);
    } catch (e) {
      logFailure(`migrating ${DATABASE_FILE} from version ${upgrade.from} to ${SCHEMA_VERSION}`, e);
      throw new AppError(`${where} n'a pas pu être mis à jour pour cette version de Tamarel : il est resté tel quel.`, {
        lasting: true,
        cause: e,
      });
    }
    return upgrade.from;
  }

  getConnector(): SqlConnection {
    return this.connection;
  }

  /**
   * Lets go of the database file, so that a restore can put another file in
   * its place: the host would otherwise keep writing to the replaced one.
   * Every call fails until `reconnect`.
   */
  async disconnect(): Promise<void> {
    await this.connection.close();
  }

  /** Opens the file at the database path again, as the first opening did. */
  async reconnect(): Promise<void> {
    if ((await this.connection.connect(OPEN_OPTIONS)) !== true) {
      throw new Error(`Unable to open database ${this.connection.path}.`);
    }
  }

  private select<T>(query: string, params: SqlValue[] = []): Promise<T[]> {
    return this.connection.select<T>(query, params);
  }

  private execute(query: string, params: SqlValue[] | SqlValue[][] = []): Promise<boolean> {
    return this.connection.execute(query, params);
  }

  /** Gives a new database file its tables and the version row. */
  async createSchema(): Promise<void> {
    await this.execute(CREATE_SETTINGS_TABLE);
    await this.execute(INSERT_SCHEMA_VERSION, [SCHEMA_VERSION_KEY, SCHEMA_VERSION]);
    await this.execute(CREATE_CLASSROOM_TABLE);
    await this.execute(CREATE_CLASSROOM_SKILL_TABLE);
    await this.execute(CREATE_STUDENT_TABLE);
    await this.execute(CREATE_STUDENT_SKILL_TABLE);
    for (const index of SCHEMA_INDEXES) await this.execute(index.sql);
  }

  /**
   * Tells a new database file, which holds no table at all (an empty file
   * is one), from one that holds every table of the schema. Fails with
   * SQLite's own text when the file is not a sound database (not one at
   * all, or cut short), names the tables that a partial schema lacks, and
   * the objects the program did not make (a trigger, a view, another table
   * or index), which a file of ours never holds. Reads only: a damaged file
   * is left exactly as it was found.
   */
  async checkSchema(): Promise<'new' | 'ready'> {
    // A file cut short can still show its first page, where the table list
    // lives: only a walk over every page finds the missing ones.
    const check = await this.select<Record<string, unknown>>('PRAGMA quick_check(1)');
    const verdict = check.map((row) => Object.values(row)[0]);
    if (verdict.length !== 1 || verdict[0] !== 'ok') throw new Error(`quick_check: ${verdict.join('; ')}`);
    const objects = await this.select<SchemaObjectRow>(SCHEMA_OBJECTS);
    const foreign = foreignSchemaObjects(objects);
    if (foreign.length > 0) throw new Error(`unknown schema objects: ${foreign.map((o) => `${o.type} ${o.name}`).join(', ')}`);
    if (objects.length === 0) return 'new';
    const present = new Set(objects.filter((o) => o.type === 'table').map((o) => o.name));
    const missing = SCHEMA_TABLES.filter((table) => !present.has(table));
    if (missing.length > 0) throw new Error(`missing tables: ${missing.join(', ')}`);
    return 'ready';
  }

  // ---- Classrooms -------------------------------------------------------

  getClassrooms(archived = false): Promise<ClassroomRow[]> {
    return this.select<ClassroomRow>('SELECT * FROM classroom WHERE archived=?1', [archived]);
  }

  /**
   * The first active classroom's id. Fails with a plain error, not an
   * AppError: its callers open the classroom creation dialog instead.
   */
  async getDefaultClassroom(): Promise<string> {
    const classrooms = await this.getClassrooms();
    if (classrooms.length === 0) throw new Error('Aucune classe trouvée.');
    return classrooms[0].id;
  }

  async getClassroom(id: string): Promise<ClassroomRow> {
    let rows: ClassroomRow[] = [];
    try {
      rows = await this.select<ClassroomRow>('SELECT * FROM classroom WHERE id=?1', [id]);
    } catch (e) {
      console.error(e);
    }
    if (rows.length === 0) throw new AppError("La classe avec l'identifiant " + id + " n'existe pas.");
    return rows[0];
  }

  async getClassroomSkill(id: string): Promise<SkillNode> {
    const rows = await this.select<ClassroomSkillRow>('SELECT * FROM classroom_skill WHERE id=?1', [id]);
    if (rows.length === 0) throw new AppError("Impossibl d'obtenir la compétence " + id);
    return SkillMapper.classroomSkillToObject(rows[0]);
  }

  async getClassroomSkillsTree(classroomId: string): Promise<SkillNode[]> {
    const rows = await this.select<ClassroomSkillRow>('SELECT * FROM classroom_skill WHERE classroom=?1 ORDER BY rowid', [
      classroomId,
    ]);
    if (rows.length === 0) throw new AppError("Impossible d'obtenir les compétences de la classe " + classroomId);
    return assembleSkillsTree(rows, SkillMapper.classroomSkillToObject);
  }

  async getClassroomIdFromSkillId(skillId: string): Promise<string> {
    const rows = await this.select<{ classroom: string }>('SELECT classroom FROM classroom_skill WHERE id = ?1', [skillId]);
    if (rows.length === 0) throw new AppError('Aucune classe possédant le skill ' + skillId + " n'a été trouvé.");
    return rows[0].classroom;
  }

  renameClassroom(id: string, name: string): Promise<boolean> {
    return this.execute('UPDATE classroom SET name = ?2 WHERE id = ?1', [id, name]);
  }

  setClassroomArchiveState(id: string, archived: boolean): Promise<boolean> {
    return this.execute('UPDATE classroom SET archived = ?2 WHERE id = ?1', [id, archived]);
  }

  updateClassroomSkillTitle(id: string, title: string): Promise<boolean> {
    return this.execute('UPDATE classroom_skill SET title = ?1 WHERE id = ?2', [title, id]);
  }

  /** Changes the classroom's node only: pupils keep the colour and icon of their copy. */
  updateClassroomSkillOptions(id: string, options: DomainOptions | null): Promise<boolean> {
    const json = options === null ? null : JSON.stringify(options);
    return this.execute('UPDATE classroom_skill SET options = ?1 WHERE id = ?2', [json, id]);
  }

  deleteClassroomSkills(classroomId: string): Promise<boolean> {
    return this.execute('DELETE FROM classroom_skill WHERE classroom = ?1', [classroomId]);
  }

  /** A new, active classroom with the model's tree; completes with its id. */
  async createClassroom(name: string, startYear: number, model: SkillsModel): Promise<string> {
    const id = newId();
    await this.execute('INSERT INTO classroom VALUES (?1, ?2, ?3, false)', [id, name, startYear]);
    const rows = SkillMapper.parseSkillsModel(id, model);
    if (rows.length > 0) {
      await this.execute(INSERT_CLASSROOM_SKILL, rows);
    } else if (model.title === '') {
      throw new AppError('Modèle sans compétences ' + model.title);
    }
    return id;
  }

  /**
   * Makes the classroom of the following school year, in one transaction:
   * a classroom of `next.name` with the model's tree, one new row for each
   * pupil of `next.students` (the same child under the same name, with his
   * portrait, the new tree and nothing recorded yet), and the old classroom
   * archived. The old rows stay as they are: they are the pupils' earlier
   * year. Completes with the new classroom's id.
   */
  async moveToNextYear(classroomId: string, next: NextYear): Promise<string> {
    const classroom = await this.getClassroom(classroomId);
    const pupils = new Set((await this.getStudents(classroomId)).map((pupil) => pupil.id));
    const strangers = next.students.filter((id) => !pupils.has(id));
    if (strangers.length > 0) throw new AppError(`L'élève avec l'identifiant ${strangers[0]} n'est pas dans la classe « ${classroom.name} ».`);
    const id = newId();
    const skills = SkillMapper.parseSkillsModel(id, next.model);
    if (skills.length === 0 && next.model.title === '') throw new AppError('Modèle sans compétences ' + next.model.title);
    const empty = JSON.stringify(defaultSkillResult());
    const queries: BatchQuery[] = [
      ['INSERT INTO classroom VALUES (?1, ?2, ?3, false)', [id, next.name, classroom.startYear + 1]],
      ...skills.map((row): BatchQuery => [INSERT_CLASSROOM_SKILL, row]),
    ];
    for (const pupil of new Set(next.students)) {
      const moved = newId();
      // A row written by other means may lack its child: it becomes its own.
      queries.push(['UPDATE student SET child = id WHERE id = ?1 AND child IS NULL', [pupil]]);
      queries.push([
        `INSERT INTO student (id, classroom, name, evaluation, portrait, child)
          SELECT ?1, ?2, name, '', portrait, child FROM student WHERE id = ?3`,
        [moved, id, pupil],
      ]);
      queries.push([COPY_CLASSROOM_SKILLS_TO_STUDENT, [id, moved, empty]]);
    }
    queries.push(['UPDATE classroom SET archived = true WHERE id = ?1', [classroomId]]);
    try {
      await this.connection.batch(queries);
    } catch (e) {
      logFailure(`moving classroom ${classroomId} to the next school year`, e);
      throw new AppError(
        `La classe de l'année ${schoolYearText(classroom.startYear + 1)} n'a pas pu être créée : la classe « ${classroom.name} » est restée telle quelle.`,
        { cause: e },
      );
    }
    return id;
  }

  /**
   * The pupil's rows of earlier school years, the oldest first: every other
   * row of the same child in a classroom that started before his current
   * one, each with that classroom and his tree of that year.
   */
  async getEarlierYears(studentId: string): Promise<EarlierYear[]> {
    const rows = await this.select<StudentRow & { classroomName: string; startYear: number; archived: number }>(
      `SELECT earlier.*, classroom.name AS classroomName, classroom.startYear, classroom.archived
        FROM student AS me
        JOIN classroom AS mine ON mine.id = me.classroom
        JOIN student AS earlier ON earlier.child = me.child AND earlier.id <> me.id
        JOIN classroom ON classroom.id = earlier.classroom
        WHERE me.id = ?1 AND classroom.startYear < mine.startYear
        ORDER BY classroom.startYear, earlier.rowid`,
      [studentId],
    );
    if (rows.length === 0) return [];
    const skills = await this.select<StudentSkillRow>(
      'SELECT * FROM student_skill WHERE student IN (SELECT value FROM json_each(?1)) ORDER BY position',
      [JSON.stringify(rows.map((row) => row.id))],
    );
    return rows.map(({ classroomName, startYear, archived, ...student }) => ({
      classroom: { id: student.classroom, name: classroomName, startYear, archived },
      student,
      skills: assembleSkillsTree(
        skills.filter((row) => row.student === student.id),
        SkillMapper.studentSkillToObject,
      ),
    }));
  }

  /** Removes the classroom, its tree, its pupils and their trees, one step after the other. */
  async deleteClassroom(id: string): Promise<boolean> {
    await this.execute('DELETE FROM classroom WHERE id = ?1', [id]);
    await this.deleteClassroomSkills(id);
    return this.deleteStudentFromClassroom(id);
  }

  /** Removes every pupil of a classroom with their trees. */
  async deleteStudentFromClassroom(classroomId: string): Promise<boolean> {
    await this.execute(DELETE_CLASSROOM_STUDENT_SKILLS, [classroomId]);
    await this.execute('DELETE FROM student WHERE classroom = ?1', [classroomId]);
    return true;
  }

  /** Adds a node to the classroom's tree only; completes with its id. */
  async addSkillToClassroom(parentId: string, title: string): Promise<string> {
    let rows: ClassroomSkillRow[];
    try {
      rows = await this.select<ClassroomSkillRow>('SELECT * FROM classroom_skill WHERE id=?1', [parentId]);
    } catch (e) {
      console.error(e);
      throw new AppError('Le skill parent ' + parentId + " n'existe pas.");
    }
    if (rows.length === 0) throw new AppError('Impossible de trouver la compétence ' + parentId);
    const parent = rows[0];
    // Skills are the last level: nothing may hang below them.
    if (parent.depth >= 2) throw new AppError('Impossible de créer des compétences de profondeur 4');
    const id = newId();
    try {
      await this.execute(INSERT_CLASSROOM_SKILL, [id, parent.classroom, parent.id, title, parent.depth + 1, null]);
    } catch (e) {
      console.error(e);
      throw new AppError('Impossible de créer la compétence');
    }
    return id;
  }

  /**
   * Removes a classroom node and everything below it. Never fails: completes
   * with false when a step failed (a missing node has already been shown).
   */
  async deleteClassroomSkill(id: string): Promise<boolean> {
    try {
      await this.getClassroomSkill(id);
      await this.execute('DELETE FROM classroom_skill WHERE id = ?1', [id]);
      await this.deleteClassroomSubtree(id, new Set([id]));
      return true;
    } catch (e) {
      console.error(e);
      return false;
    }
  }

  // One delete at a time, each child's subtree before the next child. `seen`
  // guards against a damaged file whose parent links form a loop.
  private async deleteClassroomSubtree(nodeId: string, seen: Set<string>): Promise<void> {
    const children = await this.select<ClassroomSkillRow>('SELECT * FROM classroom_skill WHERE parent = ?1', [nodeId]);
    for (const child of children) {
      await this.execute('DELETE FROM classroom_skill WHERE id = ?1', [child.id]);
      if (child.depth < 2 && !seen.has(child.id)) {
        seen.add(child.id);
        await this.deleteClassroomSubtree(child.id, seen);
      }
    }
  }

  /**
   * Adds a node to the classroom and a copy of it, under the same id, to
   * every pupil. The pupils' inserts are started together; the first failure
   * fails the operation while the others still run.
   */
  async addSkillToClassroomAndStudents(parentId: string, title: string, result?: SkillResult | null): Promise<string> {
    const id = await this.addSkillToClassroom(parentId, title);
    const classroomId = await this.getClassroomIdFromSkillId(id);
    const students = await this.getStudents(classroomId);
    await Promise.all(students.map((student) => this.addSkillToStudent(student.id, parentId, title, id, result)));
    return id;
  }

  /** Removes a classroom node and its subtree, then each pupil's copy, one pupil after the other. */
  async deleteSkillToClassroomAndStudents(id: string): Promise<string> {
    const rows = await this.select<{ classroom: string }>('SELECT classroom FROM classroom_skill WHERE id = ?1', [id]);
    if (rows.length === 0) throw new AppError("La classe appartenant à la compétence " + id + " n'a pas été trouvée.");
    if (!(await this.deleteClassroomSkill(id))) throw new AppError("L'identifiant n'existe pas");
    const students = await this.getStudents(rows[0].classroom);
    for (const student of students) {
      await this.deleteSkillFromStudent(student.id, id);
    }
    return id;
  }

  /**
   * How many skills of the classroom a node holds (itself, for a skill) and
   * how many pupils have something recorded on them: what its deletion takes.
   */
  async countSkillDeletion(id: string): Promise<DeletionCounts> {
    const rows = await this.select<{ classroom: string }>('SELECT classroom FROM classroom_skill WHERE id = ?1', [id]);
    if (rows.length === 0) return { skills: 0, pupils: 0 };
    const [{ n }] = await this.select<{ n: number }>(CLASSROOM_SKILLS_BELOW, [id]);
    const results = await this.select<StoredResult>(DOOMED_STUDENT_SKILLS, [id, rows[0].classroom]);
    const pupils = new Set(results.filter((r) => isRecorded(readStoredResult(r.data))).map((r) => r.student));
    return { skills: n, pupils: pupils.size };
  }

  /**
   * Moves a skill one place up (-1) or down (+1) among the skills of its main
   * skill, in the classroom and in every pupil; completes with false when it
   * is already first or last. The classroom's tree is read in the order its
   * rows were written, so the siblings are written again in the new order;
   * each pupil's two copies swap their positions, which leaves a pupil's own
   * skills where they were. All in one transaction.
   */
  async moveClassroomSkill(id: string, step: -1 | 1): Promise<boolean> {
    const [skill] = await this.select<ClassroomSkillRow>('SELECT * FROM classroom_skill WHERE id = ?1', [id]);
    if (!skill || skill.parent === null) throw new AppError("Impossibl d'obtenir la compétence " + id);
    const siblings = await this.select<ClassroomSkillRow>(
      'SELECT * FROM classroom_skill WHERE parent = ?1 ORDER BY rowid',
      [skill.parent],
    );
    const from = siblings.findIndex((row) => row.id === id);
    const to = from + step;
    if (to < 0 || to >= siblings.length) return false;
    const other = siblings[to];
    const reordered = [...siblings];
    [reordered[from], reordered[to]] = [reordered[to], reordered[from]];
    const copies = await this.select<{ student: string; id: string; position: number }>(
      `SELECT student, id, position FROM student_skill
        WHERE student IN (SELECT id FROM student WHERE classroom = ?1) AND id IN (?2, ?3)`,
      [skill.classroom, id, other.id],
    );
    const byStudent = new Map<string, Map<string, number>>();
    for (const copy of copies) {
      const positions = byStudent.get(copy.student) ?? new Map<string, number>();
      positions.set(copy.id, copy.position);
      byStudent.set(copy.student, positions);
    }
    const queries: BatchQuery[] = [];
    for (const row of reordered) queries.push(['DELETE FROM classroom_skill WHERE id = ?1', [row.id]]);
    for (const row of reordered) {
      queries.push([INSERT_CLASSROOM_SKILL, [row.id, row.classroom, row.parent, row.title, row.depth, row.options]]);
    }
    for (const [student, positions] of byStudent) {
      const mine = positions.get(id);
      const theirs = positions.get(other.id);
      // A pupil who lost one of the two copies keeps the order it has.
      if (mine === undefined || theirs === undefined) continue;
      queries.push(['UPDATE student_skill SET position = ?1 WHERE student = ?2 AND id = ?3', [theirs, student, id]]);
      queries.push(['UPDATE student_skill SET position = ?1 WHERE student = ?2 AND id = ?3', [mine, student, other.id]]);
    }
    await this.connection.batch(queries);
    return true;
  }

  /** Renames a classroom node and its copy in every pupil. */
  async updateClassroomAndStudentsSkillTitle(id: string, title: string): Promise<boolean> {
    await this.updateClassroomSkillTitle(id, title);
    await this.execute('UPDATE student_skill SET title = ?1 WHERE id = ?2', [title, id]);
    return true;
  }

  /** Empties the data tables; the version row stays. */
  async clean(): Promise<void> {
    for (const table of CLEANED_TABLES) {
      try {
        // The table name comes from the fixed list above, never from outside.
        await this.execute(`DELETE FROM ${table}`);
      } catch (e) {
        console.error(e);
        throw new AppError('Erreur au nettoyage de ' + table);
      }
    }
  }

  // ---- Pupils -----------------------------------------------------------

  /** The classroom's pupils in French order of their names, each with its count of validated skills. */
  async getStudents(classroomId: string | null): Promise<StudentListItem[]> {
    return sortByName(await this.select<StudentListItem>(GET_STUDENTS, [classroomId]));
  }

  async getStudent(id: string): Promise<StudentRow> {
    let rows: StudentRow[] = [];
    try {
      rows = await this.select<StudentRow>('SELECT * FROM student WHERE id=?1', [id]);
    } catch (e) {
      console.error(e);
    }
    if (rows.length === 0) throw new AppError("L'élève avec l'identifiant " + id + " n'existe pas.");
    return rows[0];
  }

  async getStudentSkill(studentId: string, skillId: string): Promise<SkillNode> {
    const rows = await this.select<StudentSkillRow>('SELECT * FROM student_skill WHERE id=?1 AND student=?2', [
      skillId,
      studentId,
    ]);
    if (rows.length === 0) throw new AppError('Not found');
    return SkillMapper.studentSkillToObject(rows[0]);
  }

  async getStudentSkillsTree(studentId: string): Promise<SkillNode[]> {
    const rows = await this.select<StudentSkillRow>('SELECT * FROM student_skill WHERE student=?1 ORDER BY position', [
      studentId,
    ]);
    if (rows.length === 0) throw new AppError("Aucune compétence pour l'élève " + studentId);
    return assembleSkillsTree(rows, SkillMapper.studentSkillToObject);
  }

  renameStudent(id: string, name: string): Promise<boolean> {
    return this.execute('UPDATE student SET name = ?2 WHERE id = ?1', [id, name]);
  }

  updateStudentEvaluation(id: string, text: string): Promise<boolean> {
    return this.execute('UPDATE student SET evaluation = ?1 WHERE id = ?2', [text, id]);
  }

  /** Sets the pupil's portrait, a picture of the data folder (relative path); null removes it, the file stays. */
  updateStudentPortrait(id: string, portrait: string | null): Promise<boolean> {
    return this.execute('UPDATE student SET portrait = ?1 WHERE id = ?2', [portrait === '' ? null : portrait, id]);
  }

  /** Saves a pupil's result on one skill, whole. */
  updateStudentSkillOptions(studentId: string, skillId: string, result: SkillResult | null): Promise<boolean> {
    const json = result === null ? null : JSON.stringify(result);
    return this.execute('UPDATE student_skill SET data = ?1 WHERE student = ?2 AND id = ?3', [json, studentId, skillId]);
  }

  /** Every pupil's stored result on one skill of the classroom, as the rows hold them. */
  getSkillResults(classroomId: string, skillId: string): Promise<StoredResult[]> {
    return this.select<StoredResult>(
      'SELECT student, data FROM student_skill WHERE student IN (SELECT id FROM student WHERE classroom = ?1) AND id = ?2',
      [classroomId, skillId],
    );
  }

  /**
   * Records one validated result on a skill for several pupils, all or
   * nothing, in one transaction. A pupil's earlier comment and picture stay
   * when the group's are empty. Completes with what it changed, so that
   * `undoGroupValidation` can put every former text back.
   */
  async validateGroupSkill(skillId: string, studentIds: readonly string[], result: SkillResult): Promise<GroupValidation> {
    const formers = await this.select<StoredResult>(
      'SELECT student, data FROM student_skill WHERE student IN (SELECT value FROM json_each(?1)) AND id = ?2',
      [JSON.stringify(studentIds), skillId],
    );
    const former = new Map(formers.map((row) => [row.student, row.data]));
    const changes: GroupValidation['changes'] = [];
    for (const student of studentIds) {
      // A pupil without a copy of the skill has no row to write.
      if (!former.has(student)) continue;
      const data = former.get(student) ?? null;
      const written = JSON.stringify(mergeGroupResult(result, readStoredResult(data)));
      changes.push({ student, former: data, written });
    }
    if (changes.length > 0) {
      await this.execute(
        UPDATE_STUDENT_SKILL_DATA,
        changes.map((change) => [change.written, change.student, skillId]),
      );
    }
    return { skillId, changes };
  }

  /**
   * Puts back, in one transaction, the texts a group validation replaced. A
   * result changed again since (by the result card) is left as it now is.
   */
  async undoGroupValidation(validation: GroupValidation): Promise<void> {
    if (validation.changes.length === 0) return;
    await this.execute(
      'UPDATE student_skill SET data = ?1 WHERE student = ?2 AND id = ?3 AND data IS ?4',
      validation.changes.map((change) => [change.former, change.student, validation.skillId, change.written]),
    );
  }

  /**
   * Gives a result back the picture its bin took away, unless another
   * picture was chosen since. The rest of the stored result stays as it is.
   */
  restoreStudentSkillPicture(studentId: string, skillId: string, picture: string): Promise<boolean> {
    return this.execute(
      `UPDATE student_skill SET data = json_set(data, '$.picture', ?1)
        WHERE student = ?2 AND id = ?3 AND json_valid(data) AND IFNULL(json_extract(data, '$.picture'), '') = ''`,
      [picture, studentId, skillId],
    );
  }

  /** As `restoreStudentSkillPicture`, for the sound note. */
  restoreStudentSkillAudio(studentId: string, skillId: string, audio: string): Promise<boolean> {
    return this.execute(
      `UPDATE student_skill SET data = json_set(data, '$.audio', ?1)
        WHERE student = ?2 AND id = ?3 AND json_valid(data) AND IFNULL(json_extract(data, '$.audio'), '') = ''`,
      [audio, studentId, skillId],
    );
  }

  deleteStudentSkills(studentId: string): Promise<boolean> {
    return this.execute('DELETE FROM student_skill WHERE student = ?1', [studentId]);
  }

  /** A new pupil, by default with a copy of the classroom's tree; completes with its id. */
  async createStudent(classroomId: string, name: string, copySkills = true): Promise<string> {
    const id = newId();
    await this.execute('INSERT INTO student (id, classroom, name, evaluation, child) VALUES (?1, ?2, ?3, ?4, ?1)', [
      id,
      classroomId,
      name,
      '',
    ]);
    if (copySkills) await this.copyClassroomSkillToStudent(classroomId, id);
    return id;
  }

  /** Copies the classroom's whole tree into the pupil in one statement. */
  async copyClassroomSkillToStudent(classroomId: string, studentId: string): Promise<boolean> {
    await this.execute(COPY_CLASSROOM_SKILLS_TO_STUDENT, [classroomId, studentId, JSON.stringify(defaultSkillResult())]);
    return true;
  }

  async deleteStudent(id: string): Promise<boolean> {
    await this.execute('DELETE FROM student WHERE id = ?1', [id]);
    await this.deleteStudentSkills(id);
    return true;
  }

  /**
   * Adds a node under a node of the pupil's tree; it comes last among its
   * siblings. Given an `id` (the classroom node's), the copy keeps it;
   * otherwise the node is the pupil's own, under a new id.
   */
  async addSkillToStudent(
    studentId: string,
    parentId: string,
    title: string,
    id?: string,
    result?: SkillResult | null,
  ): Promise<string> {
    let parent: SkillNode;
    try {
      parent = await this.getStudentSkill(studentId, parentId);
    } catch (e) {
      console.error(e);
      throw new AppError('Le skill parent ' + parentId + " n'existe pas dans l'élève " + studentId);
    }
    if (parent.depth >= 2) throw new AppError('Impossible de créer des compétences de profondeur 4');
    const nodeId = id || newId();
    const data = SkillMapper.getStudentSkillDataAtCreate(parent.depth, result);
    try {
      await this.execute(INSERT_STUDENT_SKILL, [nodeId, studentId, parent.id, title, parent.depth + 1, data]);
    } catch (e) {
      console.error(e);
      throw new AppError('Impossible de créer la compétence');
    }
    return nodeId;
  }

  /**
   * Removes one pupil's node and the pupil's nodes below it; other pupils'
   * copies stay. Never fails: completes with false when a step failed (a
   * missing node has already been shown as "Not found").
   */
  async deleteSkillFromStudent(studentId: string, skillId: string): Promise<boolean> {
    try {
      await this.getStudentSkill(studentId, skillId);
      await this.execute('DELETE FROM student_skill WHERE student = ?1 AND id = ?2', [studentId, skillId]);
      await this.deleteStudentSubtree(studentId, skillId, new Set([skillId]));
      return true;
    } catch (e) {
      console.error(e);
      return false;
    }
  }

  private async deleteStudentSubtree(studentId: string, nodeId: string, seen: Set<string>): Promise<void> {
    const children = await this.select<StudentSkillRow>(
      'SELECT * FROM student_skill WHERE student = ?1 AND parent = ?2',
      [studentId, nodeId],
    );
    for (const child of children) {
      await this.execute('DELETE FROM student_skill WHERE student = ?1 AND id = ?2', [studentId, child.id]);
      if (child.depth < 2 && !seen.has(child.id)) {
        seen.add(child.id);
        await this.deleteStudentSubtree(studentId, child.id, seen);
      }
    }
  }

  // ---- End-of-cycle summary ---------------------------------------------

  /**
   * The summary of a pupil filled from his results of every year of the
   * cycle (this year's tree and his earlier years') and the settings: what
   * the pupil page shows and what printing lays out.
   */
  async getSynthesis(studentId: string, settings: SynthesisSettings): Promise<SynthesisDocument> {
    const student = await this.getStudent(studentId);
    const rows = await this.select<StudentSkillRow>('SELECT * FROM student_skill WHERE student=?1 ORDER BY position', [studentId]);
    const current = assembleSkillsTree(rows, SkillMapper.studentSkillToObject);
    const earlier = await this.getEarlierYears(studentId);
    return fillSynthesis(student, [...earlier.map((year) => year.skills), current], settings);
  }

  /** Keeps the level the teacher chose for a row of the pupil's summary; null goes back to the suggestion. */
  setSynthesisLevel(studentId: string, rowId: string, level: SynthesisLevel | null): Promise<boolean> {
    if (!SYNTHESIS_ROWS.some((row) => row.id === rowId)) throw new AppError(`La ligne ${rowId} de la synthèse n'existe pas.`);
    return this.writeSynthesis(studentId, 'levels', rowId, level);
  }

  /** Keeps the "points forts et besoins" text of a domain of the pupil's summary. */
  setSynthesisText(studentId: string, domainId: string, text: string): Promise<boolean> {
    if (!SYNTHESIS_DOMAINS.some((domain) => domain.id === domainId)) {
      throw new AppError(`Le domaine ${domainId} de la synthèse n'existe pas.`);
    }
    return this.writeSynthesis(studentId, 'texts', domainId, text);
  }

  // One statement changes one member, so that changes sent one after the
  // other without waiting never undo each other. A column that holds no JSON
  // object (none yet, or written by other means) starts again from an empty
  // record.
  private writeSynthesis(studentId: string, section: 'levels' | 'texts', key: string, value: string | null): Promise<boolean> {
    const record = "CASE WHEN json_valid(synthesis) AND json_type(synthesis) = 'object' THEN synthesis ELSE '{}' END";
    const withSection = `json_set(${record}, '$.${section}', json(CASE WHEN json_type(${record}, '$.${section}') = 'object' THEN json_extract(${record}, '$.${section}') ELSE '{}' END))`;
    const path = `$.${section}.${JSON.stringify(key)}`;
    const sql =
      value === null
        ? `UPDATE student SET synthesis = json_remove(${withSection}, ?2) WHERE id = ?1`
        : `UPDATE student SET synthesis = json_set(${withSection}, ?2, ?3) WHERE id = ?1`;
    return this.execute(sql, value === null ? [studentId, path] : [studentId, path, value]);
  }
}
