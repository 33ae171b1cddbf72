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

const NEXT_LEVEL: Record<Level, Level | null> = { petite: 'moyenne', moyenne: 'grande', grande: null };

const LEVEL_ABBREVIATIONS: Record<Level, string> = { petite: 'ps', moyenne: 'ms', grande: 'gs' };

// The same words as LEVEL_WORDS, found in the name as typed: accents and
// case are kept around the level, which alone changes.
const TYPED_LEVEL_WORDS =
  /(?<!\p{L})(?:([PMG]S)(?!\p{L})|(p[ée]tite|moyenne|grande)(?=s?[\s-]+s[ée]ctions?(?!\p{L})))/iu;

/** `word` written in the case of `typed`: all capitals, a capital first, or small letters. */
function inCaseOf(typed: string, word: string): string {
  if (typed === typed.toUpperCase()) return word.toUpperCase();
  if (typed[0] === typed[0].toUpperCase()) return word[0].toUpperCase() + word.slice(1);
  return word;
}

/**
 * The name offered for next year's class: the level the name states
 * replaced by the next one ("PS – Les Loups" gives "MS – Les Loups"), the
 * name as it is when it states none or the last one.
 */
export function nextYearName(name: string): string {
  const level = statedLevel(name);
  const next = level === null ? null : NEXT_LEVEL[level];
  if (next === null) return name;
  return name.replace(TYPED_LEVEL_WORDS, (typed: string, abbreviation?: string) =>
    inCaseOf(typed, abbreviation !== undefined ? LEVEL_ABBREVIATIONS[next] : next),
  );
}
