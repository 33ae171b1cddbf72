// What a PDF reader shows of a printed booklet: the file's title and author.
import type { ClassroomRow, EarlierYear, Settings, StudentRow } from '@ui/data/printContract';
import { WHOLE_CYCLE, bookletYears, firstName, isWholeCycle } from './booklet';

export interface DocumentInfo {
  title: string;
  author: string;
}

/**
 * "Carnet de suivi – Léa – 2025-2026" ("… – Tout le cycle 2024-2027" for the
 * whole cycle), written by the school named in the settings.
 */
export function documentInfo(student: StudentRow, classroom: ClassroomRow, settings: Settings, earlierYears: readonly EarlierYear[] = []): DocumentInfo {
  const years = bookletYears(settings, classroom.startYear, earlierYears);
  return {
    title: `Carnet de suivi – ${firstName(student.name)} – ${isWholeCycle(settings) ? `${WHOLE_CYCLE} ${years}` : years}`,
    author: settings.schoolName.trim(),
  };
}
