// Which skills model the creation assistant offers first: the one whose
// level the classroom's name states ("GS – Les Hérissons" is a Grande
// section), since teachers name their classes after their level.

export type Level = 'petite' | 'moyenne' | 'grande';

const ABBREVIATIONS: Record<string, Level> = { ps: 'petite', ms: 'moyenne', gs: 'grande' };

// Abbreviations count only as whole words, so that "Les Loups" or "Mme Sims"
// say nothing; a digit may follow ("GS2").
const LEVEL_WORDS = /(?<![a-z])(?:(ps|ms|gs)(?![a-z])|(petite|moyenne|grande)s?[\s-]+sections?(?![a-z]))/;

/** Lower case without accents, so that "PETITE SECTION" and "Petite Séction" read alike. */
function plain(text: string): string {
  return text
    .normalize('NFD')
    .replace(/\p{Diacritic}/gu, '')
    .toLowerCase();
}

/** The level a name states; in a mixed class ("MS/GS") the first one named. */
export function statedLevel(name: string): Level | null {
  const found = LEVEL_WORDS.exec(plain(name));
  if (!found) return null;
  return found[1] !== undefined ? ABBREVIATIONS[found[1]] : (found[2] as Level);
}

/**
 * The model to preselect for a classroom called `classroomName`: the first
 * whose own name states the same level, else the first of all ('' when
 * there is none).
 */
export function preselectedModel(classroomName: string, modelNames: readonly string[]): string {
  const level = statedLevel(classroomName);
  const match = level === null ? undefined : modelNames.find((model) => statedLevel(model) === level);
  return match ?? modelNames[0] ?? '';
}
