// The two services the main window performs for the print window: the pupil
// data it asks for, and the print options it sends back.
import { Database } from '../data/Database';
import { PRINT_KEYS, type PrintData, type PrintDocument } from '../data/printContract';
import type { Settings } from '../data/types';

/**
 * The main window's newest record with the print window's choices taken in.
 * Only the print keys come from the payload: every other key (a password set
 * in the settings dialog after the print window read the settings, a hidden
 * help banner) keeps the main window's value.
 */
export function mergePrintSettings(current: Settings, payload: unknown): Settings {
  const merged: Settings = { ...current };
  if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) return merged;
  const incoming = payload as Partial<Record<keyof Settings, unknown>>;
  for (const key of PRINT_KEYS) {
    if (incoming[key] !== undefined) (merged as unknown as Record<string, unknown>)[key] = incoming[key];
  }
  return merged;
}

/** What the provider needs of the state store, read when the request arrives. */
export interface PrintSource {
  readonly currentStudent: string | null;
  readonly settings: Settings;
  readonly dataPath: string;
  /** The booklet unless said otherwise. */
  readonly printDocument?: PrintDocument;
}

/**
 * Reads the pupil whose page was opened last, its classroom, its tree and his
 * earlier school years, one after the other; for his summary, the summary
 * filled from all his years instead of the trees. The earlier years come whatever
 * the period, which the print window may change after the data arrived; a
 * pupil in his first year sends none. Fails, with the Database's error
 * already shown, when one of the reads fails (no pupil opened yet, a pupil
 * or classroom that is gone).
 *
 * The classroom is the pupil's own: the current classroom changes with the
 * header tabs while the current pupil stays, and a booklet must never put a
 * pupil under another classroom's name and year.
 */
export async function readPrintData(source: PrintSource): Promise<PrintData> {
  const studentId = source.currentStudent ?? '';
  const database = await Database.get();
  const student = await database.getStudent(studentId);
  const classroom = await database.getClassroom(student.classroom);
  if (source.printDocument === 'synthesis') {
    const synthesis = await database.getSynthesis(student.id, source.settings);
    return { student, classroom, skills: [], settings: source.settings, dataPath: source.dataPath, synthesis };
  }
  const skills = await database.getStudentSkillsTree(student.id);
  const earlierYears = await database.getEarlierYears(student.id);
  return {
    student,
    classroom,
    skills,
    settings: source.settings,
    dataPath: source.dataPath,
    ...(earlierYears.length > 0 ? { earlierYears } : {}),
  };
}
