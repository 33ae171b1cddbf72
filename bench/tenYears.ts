// A data folder as a school keeps it after ten years: five classrooms a year
// of 26 pupils each, every pupil with a full tree and results on about half
// of the skills, every year archived (about 216,000 pupil-skill rows). The
// same seed gives the same names, results and row order at every run; only
// the identifiers drawn by the data layer differ.
import type { Database } from '../ui/data/Database';
import { models, type ModelName } from '../ui/data/models';
import { SkillMapper } from '../ui/data/SkillMapper';
import type { ClassroomSkillRow, SkillResult, SqlValue } from '../ui/data/types';
import { MONTHS } from '../ui/data/constants';

export const YEARS = 10;
const CLASSROOMS_OF_A_YEAR: ModelName[] = [
  'Petite section',
  'Moyenne section',
  'Grande section',
  'Petite section',
  'Grande section',
];
const PUPILS_PER_CLASSROOM = 26;
const FIRST_NAMES = ['Adam', 'Chloé', 'Élise', 'Hugo', 'Inès', 'Jules', 'Léa', 'Louis', 'Manon', 'Nathan', 'Rose', 'Zoé'];

/** mulberry32: a small seeded generator, good enough to spread results. */
function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function uuidFrom(random: () => number): string {
  const hex = Array.from({ length: 32 }, () => Math.floor(random() * 16).toString(16));
  hex[12] = '4';
  hex[16] = '89ab'[Math.floor(random() * 4)];
  const h = hex.join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

function result(random: () => number): SkillResult {
  if (random() < 0.5) return SkillMapper.createSkillResult();
  return { comment: '', obtainingMonth: MONTHS[Math.floor(random() * MONTHS.length)], valid: true, picture: '' };
}

/**
 * Fills `database` (with its schema) with ten archived years ending the year
 * before `lastYear + 1`; completes with the number of pupil-skill rows.
 * Rows are written in large batches with their positions given, as a
 * generator may: what is measured afterwards is the program's own path.
 */
export async function fillTenYears(database: Database, lastYear: number): Promise<number> {
  const random = seeded(2016);
  const connection = database.getConnector();
  let position = 0;
  for (let year = lastYear - YEARS + 1; year <= lastYear; year++) {
    for (const [rank, model] of CLASSROOMS_OF_A_YEAR.entries()) {
      const classroom = await database.createClassroom(`${model} ${rank + 1}`, year, models[model]);
      const skills = await connection.select<ClassroomSkillRow>('SELECT * FROM classroom_skill WHERE classroom=?1', [
        classroom,
      ]);
      const pupils = Array.from({ length: PUPILS_PER_CLASSROOM }, (_, i) => [
        uuidFrom(random),
        classroom,
        `${FIRST_NAMES[i % FIRST_NAMES.length]} ${year}-${rank}-${i}`,
        '',
      ]);
      await connection.execute('INSERT INTO student VALUES (?1, ?2, ?3, ?4)', pupils as SqlValue[][]);
      const rows: SqlValue[][] = [];
      for (const [pupil] of pupils) {
        for (const skill of skills) {
          const values: SqlValue[] = [...SkillMapper.createStudentSkillDb(skill, pupil as string)];
          if (skill.depth === 2) values[5] = JSON.stringify(result(random));
          rows.push([...values, position++]);
        }
      }
      await connection.execute('INSERT INTO student_skill VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)', rows);
      await database.setClassroomArchiveState(classroom, true);
    }
  }
  return position;
}
