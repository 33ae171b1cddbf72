// A pasted list of pupils: one pupil per line, created all at once.
import type { Database } from '../../data/Database';

/**
 * The names of a list, one per line. A Windows line end (CR LF) is a line
 * end like a bare LF; empty lines and a final line end give no pupil. Names
 * are kept exactly as typed otherwise: a line of spaces is a name.
 */
export function splitStudentNames(text: string): string[] {
  return text.split(/\r?\n/).filter((name) => name !== '');
}

/**
 * Starts the creation of every pupil at once, without waiting for one before
 * the next, and completes when all are created; the first failure fails it
 * (the pupils already created stay).
 */
export async function createStudents(database: Database, classroomId: string, names: readonly string[]): Promise<void> {
  await Promise.all(names.map((name) => database.createStudent(classroomId, name)));
}
