// The school years a classroom can be created for.
import { schoolYearText } from '../../data/schoolYear';

export interface SchoolYearOption {
  /** "2026-2027" */
  label: string;
  /** The calendar year in which the school year starts: the classroom's `startYear`. */
  value: number;
}

// A school year starts in September; from January to August a teacher is
// still in the one that began the previous autumn.
const SEPTEMBER = 8;

/** The start year of the school year running on `today`. */
export function currentSchoolYear(today: Date): number {
  const year = today.getFullYear();
  return today.getMonth() >= SEPTEMBER ? year : year - 1;
}

/** From the school year before the running one to two years ahead; the running one is the default. */
export function schoolYearOptions(today: Date): SchoolYearOption[] {
  const year = currentSchoolYear(today);
  return [year - 1, year, year + 1, year + 2].map((y) => ({ label: schoolYearText(y), value: y }));
}
