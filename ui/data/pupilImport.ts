// A pupil's file from another school read into a classroom: his earlier
// school years become archived classrooms holding only him, and the
// classroom gets a row of his with its own tree, so that his history shows
// under his earlier years. Every row gets a new identifier, and all his
// imported rows one new child, so that importing the same file twice, or
// into the folder it came from, never meets a row already there.
import type { PupilFileRows } from '../host/pupilFile';
import { AppError, logFailure } from './AppError';
import { defaultSkillResult } from './constants';
import type { Database } from './Database';
import { newId } from './ids';
import { COPY_CLASSROOM_SKILLS_TO_STUDENT, INSERT_CLASSROOM_SKILL, INSERT_STUDENT_SKILL } from './schema';
import { schoolYearText } from './schoolYear';
import { SkillMapper, assembleSkillsTree } from './SkillMapper';
import { isRecorded, readStoredResult } from './skillResults';
import type { BatchQuery } from './SqlConnection';
import type { ClassroomRow, ClassroomSkillRow, SkillNode, StudentRow, StudentSkillRow } from './types';

export const DAMAGED_PUPIL_FILE = "Le carnet de l'élève est incomplet ou endommagé.";

/** A pupil's file's rows, once each was read as its table's row. */
export interface PupilRows {
  classrooms: ClassroomRow[];
  classroomSkills: ClassroomSkillRow[];
  students: StudentRow[];
  studentSkills: StudentSkillRow[];
}

type Field = 'string' | 'number' | 'nullable';

function fieldsOf<T>(row: unknown, shape: Record<keyof T, Field>): T {
  if (typeof row !== 'object' || row === null) throw new AppError(DAMAGED_PUPIL_FILE);
  const record = row as Record<string, unknown>;
  for (const [key, kind] of Object.entries(shape)) {
    const value = record[key];
    const fits = kind === 'nullable' ? value === null || typeof value === 'string' : typeof value === kind;
    if (!fits) throw new AppError(DAMAGED_PUPIL_FILE);
  }
  return record as T;
}

/**
 * The rows the host answered, each checked to have its table's columns of
 * the types this program writes: the host checked the file's schema, not
 * what a hand-made file put in the columns.
 */
export function readPupilRows(rows: PupilFileRows): PupilRows {
  const list = (value: unknown): unknown[] => {
    if (!Array.isArray(value)) throw new AppError(DAMAGED_PUPIL_FILE);
    return value;
  };
  return {
    classrooms: list(rows.classrooms).map((row) =>
      fieldsOf<ClassroomRow>(row, { id: 'string', name: 'string', startYear: 'number', archived: 'number' }),
    ),
    classroomSkills: list(rows.classroomSkills).map((row) =>
      fieldsOf<ClassroomSkillRow>(row, {
        id: 'string',
        classroom: 'string',
        parent: 'nullable',
        title: 'string',
        depth: 'number',
        options: 'nullable',
      }),
    ),
    students: list(rows.students).map((row) =>
      fieldsOf<StudentRow>(row, {
        id: 'string',
        classroom: 'string',
        name: 'string',
        evaluation: 'nullable',
        portrait: 'nullable',
        child: 'nullable',
        synthesis: 'nullable',
      }),
    ),
    studentSkills: list(rows.studentSkills).map((row) =>
      fieldsOf<StudentSkillRow>(row, {
        id: 'string',
        student: 'string',
        parent: 'nullable',
        title: 'string',
        depth: 'number',
        data: 'nullable',
        position: 'number',
      }),
    ),
  };
}

/** What an import will do, and its statements, to run in one transaction. */
export interface PupilImportPlan {
  name: string;
  /** His new row in the classroom. */
  studentId: string;
  /** The earlier school years that become archived classrooms. */
  earlierYears: number;
  /** Results of the classroom's own year carried over onto its tree, and those no skill of it matched. */
  carried: number;
  unmatched: number;
  queries: BatchQuery[];
}

// A node's titles from its domain down, the key that finds the same skill in another tree.
function titlePath(titles: readonly string[]): string {
  return JSON.stringify(titles);
}

// A stored result names its skill: it follows the node to its new identifier.
function renamedData(data: string | null, skillId: string): string | null {
  if (data === null) return null;
  try {
    const value: unknown = JSON.parse(data);
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return data;
    if (!('skillId' in value)) return data;
    return JSON.stringify({ ...value, skillId });
  } catch {
    return data;
  }
}

// The path of titles of each skill of a pupil's tree of rows, by the skill's id.
function skillPaths(rows: readonly StudentSkillRow[]): Map<string, string[]> {
  const byId = new Map(rows.map((row) => [row.id, row]));
  const paths = new Map<string, string[]>();
  for (const row of rows) {
    if (row.depth !== 2) continue;
    const titles: string[] = [];
    const seen = new Set<string>();
    for (let at: StudentSkillRow | undefined = row; at && !seen.has(at.id); at = at.parent === null ? undefined : byId.get(at.parent)) {
      seen.add(at.id);
      titles.unshift(at.title);
    }
    paths.set(row.id, titles);
  }
  return paths;
}

// The skills of an assembled classroom tree, by their path of titles; the first of two alike wins.
function treeSkills(nodes: readonly SkillNode[], above: string[] = [], found = new Map<string, string>()): Map<string, string> {
  for (const node of nodes) {
    const titles = [...above, node.title];
    if (node.depth === 2) {
      const key = titlePath(titles);
      if (!found.has(key)) found.set(key, node.id);
    }
    if (node.skills) treeSkills(node.skills, titles, found);
  }
  return found;
}

/**
 * The statements that import the pupil of `rows` into `classroom`, whose
 * tree is `tree`. Each school year of the file before the classroom's
 * becomes an archived classroom of that year's name and tree, holding his
 * row of that year with its results and assessment. In the classroom he gets
 * a row with the classroom's tree, his latest name and portrait; when the
 * file holds the classroom's own year, its results go onto the skills of the
 * same titles, and its assessment and end-of-cycle summary with them. A year after the classroom's
 * is refused: the file is more recent than the class.
 */
export function planPupilImport(classroom: ClassroomRow, tree: readonly SkillNode[], rows: PupilRows): PupilImportPlan {
  const years = new Map(rows.classrooms.map((row) => [row.id, row]));
  const pupilYears = rows.students
    .map((student) => ({ student, year: years.get(student.classroom) }))
    .filter((entry): entry is { student: StudentRow; year: ClassroomRow } => entry.year !== undefined)
    .sort((a, b) => a.year.startYear - b.year.startYear);
  if (pupilYears.length === 0) throw new AppError('Ce carnet ne contient aucun élève.');
  const later = pupilYears.find((entry) => entry.year.startYear > classroom.startYear);
  if (later) {
    throw new AppError(
      `Ce carnet contient l'année ${schoolYearText(later.year.startYear)}, postérieure à celle de la classe « ${classroom.name} » (${schoolYearText(classroom.startYear)}) : l'élève n'a pas été importé.`,
    );
  }
  const latest = pupilYears[pupilYears.length - 1].student;
  const name = latest.name;
  const portrait = [...pupilYears].reverse().find((entry) => entry.student.portrait)?.student.portrait ?? null;
  const child = newId();
  const queries: BatchQuery[] = [];
  const skillsOf = (studentId: string) => rows.studentSkills.filter((row) => row.student === studentId);

  // One archived classroom per earlier year, even when the file holds two
  // rows of his in it: each keeps its own tree.
  const earlier = pupilYears.filter((entry) => entry.year.startYear < classroom.startYear);
  const made = new Map<string, { id: string; nodes: Map<string, string> }>();
  for (const { student, year } of earlier) {
    let copy = made.get(year.id);
    if (!copy) {
      copy = { id: newId(), nodes: new Map() };
      made.set(year.id, copy);
      queries.push(['INSERT INTO classroom VALUES (?1, ?2, ?3, true)', [copy.id, year.name, year.startYear]]);
      const yearSkills = rows.classroomSkills.filter((row) => row.classroom === year.id);
      for (const row of yearSkills) copy.nodes.set(row.id, newId());
      for (const row of yearSkills) {
        const parent = row.parent === null ? null : (copy.nodes.get(row.parent) ?? null);
        queries.push([INSERT_CLASSROOM_SKILL, [copy.nodes.get(row.id) ?? newId(), copy.id, parent, row.title, row.depth, row.options]]);
      }
    }
    const studentId = newId();
    queries.push([
      'INSERT INTO student (id, classroom, name, evaluation, portrait, child, synthesis) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)',
      [studentId, copy.id, student.name, student.evaluation ?? '', student.portrait ?? null, child, student.synthesis ?? null],
    ]);
    // His nodes keep the classroom's nodes' new identifiers; his own get new ones.
    const own = new Map<string, string>();
    const nodes = copy.nodes;
    const mapped = (id: string): string => {
      const found = nodes.get(id) ?? own.get(id);
      if (found) return found;
      const fresh = newId();
      own.set(id, fresh);
      return fresh;
    };
    for (const row of skillsOf(student.id)) {
      const id = mapped(row.id);
      const parent = row.parent === null ? null : mapped(row.parent);
      queries.push([INSERT_STUDENT_SKILL, [id, studentId, parent, row.title, row.depth, renamedData(row.data, id)]]);
    }
  }

  const studentId = newId();
  const sameYear = pupilYears.find((entry) => entry.year.startYear === classroom.startYear)?.student;
  queries.push([
    'INSERT INTO student (id, classroom, name, evaluation, portrait, child, synthesis) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)',
    [studentId, classroom.id, name, sameYear?.evaluation ?? '', portrait, child, sameYear?.synthesis ?? null],
  ]);
  queries.push([COPY_CLASSROOM_SKILLS_TO_STUDENT, [classroom.id, studentId, JSON.stringify(defaultSkillResult())]]);
  let carried = 0;
  let unmatched = 0;
  if (sameYear) {
    const skills = treeSkills(tree);
    const rowsOfYear = skillsOf(sameYear.id);
    const paths = skillPaths(rowsOfYear);
    for (const row of rowsOfYear) {
      if (row.depth !== 2 || !isRecorded(readStoredResult(row.data))) continue;
      const target = skills.get(titlePath(paths.get(row.id) ?? []));
      if (target === undefined) {
        unmatched++;
        continue;
      }
      carried++;
      queries.push(['UPDATE student_skill SET data = ?1 WHERE student = ?2 AND id = ?3', [renamedData(row.data, target), studentId, target]]);
    }
  }
  return { name, studentId, earlierYears: made.size, carried, unmatched, queries };
}

/**
 * Imports the pupil of a read pupil's file into the classroom, in one
 * transaction: all of him or nothing. Completes with the plan it ran.
 */
export async function importPupil(database: Database, classroomId: string, rows: PupilRows): Promise<PupilImportPlan> {
  const classroom = await database.getClassroom(classroomId);
  // Straight from the rows: a classroom without a tree is no failure here, it only matches nothing.
  const treeRows = await database.getConnector().select<ClassroomSkillRow>('SELECT * FROM classroom_skill WHERE classroom = ?1 ORDER BY rowid', [classroomId]);
  const tree = assembleSkillsTree(treeRows, SkillMapper.classroomSkillToObject);
  const plan = planPupilImport(classroom, tree, rows);
  try {
    await database.getConnector().batch(plan.queries);
  } catch (e) {
    logFailure(`importing a pupil into classroom ${classroomId}`, e);
    throw new AppError(`L'élève « ${plan.name} » n'a pas pu être importé : la classe « ${classroom.name} » est restée telle quelle.`, { cause: e });
  }
  return plan;
}
