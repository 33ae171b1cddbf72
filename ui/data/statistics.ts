// The figures of the statistics panels, computed by SQLite from the pupils'
// skill rows. A skill counts as validated when its stored result says
// `"valid": true`; a NULL result or one without `valid` does not. Domains and
// main skills are found by following the parent links of the rows.
import { MONTHS } from './constants';
import { Database } from './Database';

/**
 * Validated skills of a classroom's pupils, by domain title and obtaining
 * month (?1: classroom id). Each level keeps to the classroom's pupils, so
 * that rows left behind by a pupil whose deletion stopped halfway are not
 * counted. Domains are grouped by title; a skill without a month counts in
 * a row of its own whose month is empty (or null).
 */
export const getProgressByDomainByMonth = `SELECT
    mainskill.domain_title AS title,
    mainskill.domain_color AS color,
    JSON_EXTRACT(student_skill.data, '$.obtainingMonth') AS month,
    COUNT(*) AS count
  FROM student_skill
  INNER JOIN student ON student.id = student_skill.student
  INNER JOIN (
    SELECT
        student_skill.id AS id,
        student_skill.title AS title,
        domain.id AS domain_id,
        domain.title AS domain_title,
        domain.color AS domain_color
      FROM student_skill
      INNER JOIN student ON student.id = student_skill.student
      INNER JOIN (
        SELECT
            student_skill.id AS id,
            student_skill.title AS title,
            JSON_EXTRACT(student_skill.data, '$.color') AS color
          FROM student_skill
          INNER JOIN student ON student.id = student_skill.student
          WHERE student.classroom = ?1 AND student_skill.parent IS NULL
          GROUP BY student_skill.id
      ) AS domain ON student_skill.parent = domain.id
      WHERE student.classroom = ?1
      GROUP BY student_skill.id
  ) AS mainskill ON student_skill.parent = mainskill.id
  WHERE student.classroom = ?1 AND JSON_EXTRACT(student_skill.data, '$.valid') = true
  GROUP BY mainskill.domain_title, JSON_EXTRACT(student_skill.data, '$.obtainingMonth')`;

/**
 * A pupil's share of validated skills in each domain title, in percent
 * rounded to two decimals (?1: pupil id). The CASE has no ELSE on purpose: a
 * domain with skills but none validated gives NULL, which the radar draws as
 * no point rather than as 0. A domain without skills gives no row.
 */
export const getStudentSkillsData = `SELECT
    mainskill.domain_title AS title,
    ROUND(SUM(CASE WHEN JSON_EXTRACT(student_skill.data, '$.valid') = true THEN 1 END) * 100.0 / COUNT(*), 2) AS percentage
  FROM student_skill
  INNER JOIN (
    SELECT
        student_skill.id AS id,
        student_skill.title AS title,
        domain.id AS domain_id,
        domain.title AS domain_title
      FROM student_skill
      INNER JOIN (
        SELECT id, title FROM student_skill
          WHERE student = ?1 AND parent IS NULL
          GROUP BY id
      ) AS domain ON student_skill.parent = domain.id
      WHERE student_skill.student = ?1
      GROUP BY student_skill.id
  ) AS mainskill ON student_skill.parent = mainskill.id
  WHERE student_skill.student = ?1
  GROUP BY mainskill.domain_title`;

// The month names are the program's own constants, never user data. Any
// other value (empty, missing) ranks NULL, which SQLite sorts first.
const MONTH_RANK = `CASE JSON_EXTRACT(data, '$.obtainingMonth')
${MONTHS.map((month, rank) => `      WHEN '${month}' THEN ${rank}`).join('\n')}
      ELSE NULL
    END`;

/**
 * A pupil's validated skills with their obtaining month, in school-year
 * order, skills without a month first (?1: pupil id). Within a month the
 * skills come in the pupil's display order.
 */
export const getStudentSkillsByMonth = `SELECT title, JSON_EXTRACT(data, '$.obtainingMonth') AS month
  FROM student_skill
  WHERE student = ?1 AND depth = 2 AND JSON_EXTRACT(data, '$.valid') = true
  ORDER BY ${MONTH_RANK}, position`;

/**
 * The pupil's rows of his cycle so far (?1: pupil id): his own, and those of
 * the same child in classrooms of earlier school years. A later year (a
 * pupil of an archived classroom looked at again) is not part of it.
 */
const CYCLE_ROWS = `SELECT earlier.id AS id, classroom.startYear AS startYear
  FROM student AS me
  JOIN classroom AS mine ON mine.id = me.classroom
  JOIN student AS earlier ON earlier.id = me.id OR earlier.child = me.child
  JOIN classroom ON classroom.id = earlier.classroom
  WHERE me.id = ?1 AND (earlier.id = me.id OR classroom.startYear < mine.startYear)`;

/** How many earlier school years the pupil has (?1: pupil id). */
export const getEarlierYearsCount = `SELECT COUNT(*) AS count FROM (${CYCLE_ROWS}) WHERE id <> ?1`;

/**
 * `getStudentSkillsData` over the pupil's cycle so far: each year has a tree
 * of its own, so domains are matched by title and a domain's share counts
 * its skills of every year.
 */
export const getCycleSkillsData = `WITH cycle AS (${CYCLE_ROWS})
SELECT
    domain.title AS title,
    ROUND(SUM(CASE WHEN JSON_EXTRACT(skill.data, '$.valid') = true THEN 1 END) * 100.0 / COUNT(*), 2) AS percentage
  FROM student_skill AS skill
  INNER JOIN student_skill AS mainskill ON mainskill.id = skill.parent
  INNER JOIN student_skill AS domain ON domain.id = mainskill.parent AND domain.parent IS NULL
  WHERE skill.student IN (SELECT id FROM cycle)
    AND mainskill.student = skill.student
    AND domain.student = skill.student
  GROUP BY domain.title`;

/**
 * `getStudentSkillsByMonth` over the pupil's cycle so far, with each skill's
 * school year: years in order, then as in one year.
 */
export const getCycleSkillsByMonth = `WITH cycle AS (${CYCLE_ROWS})
SELECT student_skill.title AS title, JSON_EXTRACT(student_skill.data, '$.obtainingMonth') AS month, cycle.startYear AS startYear
  FROM student_skill
  JOIN cycle ON cycle.id = student_skill.student
  WHERE depth = 2 AND JSON_EXTRACT(data, '$.valid') = true
  ORDER BY cycle.startYear, ${MONTH_RANK}, position`;

export interface DomainMonthCount {
  title: string;
  color: string | null;
  month: string | null;
  count: number;
}

export interface DomainPercentage {
  title: string;
  /** Null when none of the domain's skills is validated. */
  percentage: number | null;
}

export interface SkillMonth {
  title: string;
  month: string | null;
}

/** A validated skill of the cycle: its month and the school year it was validated in. */
export interface CycleSkillMonth extends SkillMonth {
  startYear: number;
}

async function run<T>(query: string, id: string): Promise<T[]> {
  const database = await Database.get();
  return database.getConnector().select<T>(query, [id]);
}

export function progressByDomainByMonth(classroomId: string): Promise<DomainMonthCount[]> {
  return run<DomainMonthCount>(getProgressByDomainByMonth, classroomId);
}

export function studentSkillsData(studentId: string): Promise<DomainPercentage[]> {
  return run<DomainPercentage>(getStudentSkillsData, studentId);
}

export function studentSkillsByMonth(studentId: string): Promise<SkillMonth[]> {
  return run<SkillMonth>(getStudentSkillsByMonth, studentId);
}

export function cycleSkillsData(studentId: string): Promise<DomainPercentage[]> {
  return run<DomainPercentage>(getCycleSkillsData, studentId);
}

export function cycleSkillsByMonth(studentId: string): Promise<CycleSkillMonth[]> {
  return run<CycleSkillMonth>(getCycleSkillsByMonth, studentId);
}

export async function earlierYearsCount(studentId: string): Promise<number> {
  const [row] = await run<{ count: number }>(getEarlierYearsCount, studentId);
  return row?.count ?? 0;
}
