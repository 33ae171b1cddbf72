// The class grid: every pupil's result on every skill of a classroom, read
// for the whole grid at once (the columns in one statement, every cell in
// another), and the two changes a cell makes, each with what its undo needs.
// A cell is a pupil's copy of a classroom skill: both share the skill's id.
import { defaultSkillResult } from './constants';
import { Database } from './Database';
import { SkillMapper, assembleSkillsTree } from './SkillMapper';
import type { GroupValidation } from './skillResults';
import { readStoredResult } from './skillResults';
import type { ClassroomSkillRow, SkillNode, SkillResult } from './types';

/** What a cell shows of a pupil's result. */
export interface GridCell {
  valid: boolean;
  /** The month stored with the result, valid or not; empty when none. */
  month: string;
  /** The result holds a comment or a picture. */
  marked: boolean;
}

export interface GridPupil {
  id: string;
  name: string;
  /** By skill id; a skill the pupil has no copy of has no cell. */
  cells: Record<string, GridCell>;
}

export interface ClassGridData {
  /** The classroom's tree: domains, their main skills, their skills. */
  domains: SkillNode[];
  /** In the order the rows were read: the screen sorts them. */
  pupils: GridPupil[];
}

const CLASSROOM_TREE = 'SELECT * FROM classroom_skill WHERE classroom = ?1 ORDER BY rowid';

// One row per pupil: its results folded into one JSON array of
// [skill, [valid, month, comment, picture]], and the classroom skills it has
// no copy of, so that a 30 × 200 grid crosses the bridge as 30 rows rather
// than 6000. A result still as the copy wrote it (?2) is left out, unparsed:
// in most of a school year most cells are. The four members come out of one
// parse of each result (one path each would parse it four times); a text
// that is not JSON reads as an empty result, as `readStoredResult` reads it,
// instead of failing the grid.
const GRID_CELLS = `WITH cell AS (
    SELECT student, id, data AS stored, CASE WHEN json_valid(data) THEN data ELSE '{}' END AS data
      FROM student_skill
      WHERE depth = 2 AND student IN (SELECT id FROM student WHERE classroom = ?1)
  )
  SELECT student.id AS id, student.name AS name,
      json_group_array(json_array(
        cell.id,
        json(json_extract(cell.data, '$.valid', '$.obtainingMonth', '$.comment', '$.picture'))
      )) FILTER (WHERE cell.id IS NOT NULL AND cell.stored IS NOT ?2) AS cells,
      (SELECT json_group_array(skill.id) FROM classroom_skill skill
        WHERE skill.classroom = ?1 AND skill.depth = 2
          AND NOT EXISTS (SELECT 1 FROM student_skill copy WHERE copy.student = student.id AND copy.id = skill.id)) AS missing
    FROM student
    LEFT JOIN cell ON cell.student = student.id
    WHERE student.classroom = ?1
    GROUP BY student.id`;

type CellTuple = [string, [unknown, unknown, unknown, unknown]];

const filled = (value: unknown): value is string => typeof value === 'string' && value !== '';

/** The classroom's columns and every pupil's cells. */
export async function loadClassGrid(classroomId: string): Promise<ClassGridData> {
  const connection = (await Database.get()).getConnector();
  // Both statements go out at once: the bridge answers them in turn.
  const [tree, rows] = await Promise.all([
    connection.select<ClassroomSkillRow>(CLASSROOM_TREE, [classroomId]),
    connection.select<{ id: string; name: string; cells: string; missing: string }>(GRID_CELLS, [
      classroomId,
      JSON.stringify(defaultSkillResult()),
    ]),
  ]);
  const skills = tree.filter((node) => node.depth === 2).map((node) => node.id);
  const pupils = rows.map((row) => {
    const missing = new Set(JSON.parse(row.missing) as string[]);
    const cells: Record<string, GridCell> = {};
    for (const skill of skills) if (!missing.has(skill)) cells[skill] = { valid: false, month: '', marked: false };
    for (const [skill, [valid, month, comment, picture]] of JSON.parse(row.cells) as CellTuple[]) {
      cells[skill] = { valid: valid === true, month: typeof month === 'string' ? month : '', marked: filled(comment) || filled(picture) };
    }
    return { id: row.id, name: row.name, cells };
  });
  return { domains: assembleSkillsTree(tree, SkillMapper.classroomSkillToObject), pupils };
}

/**
 * Validates one pupil's skill in `month`, keeping the comment and picture
 * the result holds: the group validation, for a group of one. Completes
 * with what `undoCellChange` needs.
 */
export async function validateCell(studentId: string, skillId: string, month: string): Promise<GroupValidation> {
  const result: SkillResult = { ...SkillMapper.createSkillResult(skillId), obtainingMonth: month, valid: true };
  return (await Database.get()).validateGroupSkill(skillId, [studentId], result);
}

/**
 * Takes the validation off one pupil's skill, as the pupil page's "Annuler
 * la validation" does: month, comment, picture and sound note stay. Completes with what
 * `undoCellChange` needs, or null when the pupil has no copy of the skill.
 */
export async function unvalidateCell(classroomId: string, studentId: string, skillId: string): Promise<GroupValidation | null> {
  const database = await Database.get();
  const stored = (await database.getSkillResults(classroomId, skillId)).find((row) => row.student === studentId);
  if (!stored) return null;
  const former = readStoredResult(stored.data);
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  const result: SkillResult = {
    skillId,
    comment: text(former.comment),
    obtainingMonth: text(former.obtainingMonth),
    valid: false,
    picture: text(former.picture),
    ...(text(former.audio) !== '' ? { audio: text(former.audio) } : {}),
  };
  await database.updateStudentSkillOptions(studentId, skillId, result);
  return { skillId, changes: [{ student: studentId, former: stored.data, written: JSON.stringify(result) }] };
}

/** Puts back what a cell change replaced, unless the result was changed again since. */
export async function undoCellChange(change: GroupValidation): Promise<void> {
  await (await Database.get()).undoGroupValidation(change);
}
