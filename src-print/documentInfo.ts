// What a PDF reader shows of a printed booklet: the file's title and author.
import type { ClassroomRow, Settings, StudentRow } from '@ui/data/printContract';
import { schoolYearLine } from './booklet';

export interface DocumentInfo {
  title: string;
  author: string;
}

/** The pupil's first name: the name's first word ("Léa" of "Léa Martin"), or the whole name when it is one word. */
export function firstName(name: string): string {
  return name.trim().split(/\s+/)[0] ?? '';
}

/** "Carnet de suivi – Léa – 2025-2026", written by the school named in the settings. */
export function documentInfo(student: StudentRow, classroom: ClassroomRow, settings: Settings): DocumentInfo {
  return {
    title: `Carnet de suivi – ${firstName(student.name)} – ${schoolYearLine(classroom.startYear)}`,
    author: settings.schoolName.trim(),
  };
}
