// The school years a classroom can be created for.

export interface SchoolYearOption {
  /** "Année 2026/2027" */
  label: string;
  /** The calendar year in which the school year starts: the classroom's `startYear`. */
  value: number;
}

/** From the year before this one to two years ahead; this year's is the default. */
export function schoolYearOptions(today: Date): SchoolYearOption[] {
  const year = today.getFullYear();
  return [year - 1, year, year + 1, year + 2].map((y) => ({ label: `Année ${y}/${y + 1}`, value: y }));
}
