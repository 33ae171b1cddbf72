// Data folders as a teacher keeps them: one school year (one classroom of 30
// pupils from the largest built-in model, with results, comments and
// pictures), or ten (nine archived classrooms of the same shape before the
// current one). Everything, identifiers included, comes from seeded
// generators: the same call gives the same rows in the same order at every
// run, and the current classroom is the same in both folders, so that what a
// benchmark compares between them is only the years kept.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Database } from '../ui/data/Database';
import { MONTHS, PICTURES_DIR } from '../ui/data/constants';
import { models, type ModelName } from '../ui/data/models';
import { SkillMapper } from '../ui/data/SkillMapper';
import type { SkillResult, SqlValue } from '../ui/data/types';
import { jpegBytes } from '../tests/fixtures/pictures';
import { seeded } from '../tests/fixtures/seeded';

/** The largest built-in model (182 nodes, 137 skills). */
export const MODEL: ModelName = 'Grande section';
export const PUPILS = 30;
export const ARCHIVED_YEARS = 9;

const FIRST_NAMES = ['Adam', 'Chloé', 'Élise', 'Hugo', 'Inès', 'Jules', 'Léa', 'Louis', 'Manon', 'Nathan', 'Rose', 'Zoé'];
const COMMENTS = [
  'Réussi du premier coup.',
  'Avec un peu d’aide pour commencer.',
  '<b>Très</b> appliqué, à revoir en fin d’année.',
  'Réalisé en atelier dirigé.',
];
// The share of skills validated grows over the year; some carry a comment,
// fewer a picture, as in a real notebook.
const VALID = 0.6;
const COMMENTED = 0.3;
const PICTURED = 0.05;

function uuidFrom(random: () => number): string {
  const hex = Array.from({ length: 32 }, () => Math.floor(random() * 16).toString(16));
  hex[12] = '4';
  hex[16] = '89ab'[Math.floor(random() * 4)];
  const h = hex.join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

const pick = <T>(random: () => number, list: readonly T[]): T => list[Math.floor(random() * list.length)];

export interface GeneratedClassroom {
  id: string;
  pupils: string[];
  /** Pupil-skill rows written for this classroom. */
  rows: number;
}

export interface GeneratedFolder {
  /** The current (active) classroom. */
  current: GeneratedClassroom;
  /** Pupil-skill rows of the whole database. */
  rows: number;
  pictures: number;
}

/**
 * Writes one classroom of `year` with its pupils and their results; the
 * picture files go to `dataFolder`'s pictures directory. Rows are written in
 * multi-row inserts with their positions given, as a generator may: what is
 * measured afterwards is the program's own path.
 */
async function fillClassroom(
  database: Database,
  dataFolder: string,
  year: number,
  archived: boolean,
  firstPosition: number,
  picture: Uint8Array,
): Promise<GeneratedClassroom & { pictures: number }> {
  const random = seeded(year);
  const connection = database.getConnector();
  const id = uuidFrom(random);
  // The model's rows under seeded identifiers, parents following their node.
  const renamed = new Map<string, string>();
  const skills = SkillMapper.parseSkillsModel(id, models[MODEL]).map(([node, classroom, parent, ...rest]) => {
    renamed.set(node, uuidFrom(random));
    return [renamed.get(node) as string, classroom, parent === null ? null : (renamed.get(parent) ?? null), ...rest];
  });
  await connection.execute('INSERT INTO classroom VALUES (?1, ?2, ?3, ?4)', [[id, `${MODEL} ${year}`, year, archived]]);
  await connection.execute('INSERT INTO classroom_skill VALUES (?1, ?2, ?3, ?4, ?5, ?6)', skills as SqlValue[][]);

  const pupils = Array.from({ length: PUPILS }, () => uuidFrom(random));
  await connection.execute(
    'INSERT INTO student (id, classroom, name, evaluation) VALUES (?1, ?2, ?3, ?4)',
    pupils.map((pupil, i) => [pupil, id, `${FIRST_NAMES[i % FIRST_NAMES.length]} ${String(i + 1).padStart(2, '0')}`, '']),
  );
  let position = firstPosition;
  let pictures = 0;
  const rows: SqlValue[][] = [];
  for (const pupil of pupils) {
    for (const [node, , parent, title, depth, options] of skills) {
      let data = options as string | null;
      if (depth === 2) {
        const result: SkillResult = { comment: '', obtainingMonth: '', valid: false, picture: '' };
        if (random() < VALID) {
          result.valid = true;
          result.obtainingMonth = pick(random, MONTHS);
          if (random() < COMMENTED) result.comment = pick(random, COMMENTS);
          if (random() < PICTURED) {
            const name = `${uuidFrom(random)}.jpg`;
            writeFileSync(join(dataFolder, PICTURES_DIR, name), picture);
            result.picture = join(PICTURES_DIR, name);
            pictures++;
          }
        }
        data = JSON.stringify(result);
      }
      rows.push([node, pupil, parent, title, depth, data, position++]);
    }
  }
  await connection.execute('INSERT INTO student_skill VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)', rows);
  return { id, pupils, rows: rows.length, pictures };
}

/**
 * Fills `database` (schema made, data folder `dataFolder`) with the current
 * classroom of `year`, preceded by `archivedYears` archived classrooms of the
 * years before it.
 */
export async function fillSchoolYears(
  database: Database,
  dataFolder: string,
  year: number,
  archivedYears: number,
): Promise<GeneratedFolder> {
  mkdirSync(join(dataFolder, PICTURES_DIR), { recursive: true });
  // Smaller than an imported picture (at most 827 pixels wide) to keep the
  // folders small; the pages show them scaled down anyway.
  const picture = jpegBytes(400, 300);
  let rows = 0;
  let pictures = 0;
  for (let past = year - archivedYears; past < year; past++) {
    const made = await fillClassroom(database, dataFolder, past, true, rows, picture);
    rows += made.rows;
    pictures += made.pictures;
  }
  const current = await fillClassroom(database, dataFolder, year, false, rows, picture);
  return { current, rows: rows + current.rows, pictures: pictures + current.pictures };
}
