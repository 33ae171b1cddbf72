// What a PDF reader shows of a printed booklet: the file's title and author.
import type { ClassroomRow, Settings, StudentRow } from '@ui/data/printContract';
import { firstName, schoolYearLine } from './booklet';

export interface DocumentInfo {
  title: string;
  author: string;
}

/** "Carnet de suivi – Léa – 2025-2026", written by the school named in the settings. */
export function documentInfo(student: StudentRow, classroom: ClassroomRow, settings: Settings): DocumentInfo {
  return {
    title: `Carnet de suivi – ${firstName(student.name)} – ${schoolYearLine(classroom.startYear)}`,
    author: settings.schoolName.trim(),
  };
}
