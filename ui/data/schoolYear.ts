// The one written form of a school year, wherever it is shown or printed.

/** "2025-2026" for the school year that starts in September 2025. */
export function schoolYearText(startYear: number): string {
  return `${startYear}-${startYear + 1}`;
}
