// The rules of the photo sorting that need no page: which school month a
// photo's date falls in, whether it lies outside the classroom's school year,
// and how a date is shown.
import { MONTHS, type Month } from '../../data/domainsAndMonths';

/** The calendar year and month (1 to 12) of a local ISO date; null for a text that is not one. */
function yearAndMonth(iso: string): { year: number; month: number } | null {
  const match = /^(\d{4})-(\d{2})-\d{2}/.exec(iso);
  if (!match) return null;
  const month = Number(match[2]);
  return month >= 1 && month <= 12 ? { year: Number(match[1]), month } : null;
}

/** The school month name of a photo's date (September first); null for a date that cannot be read. */
export function photoMonth(iso: string): Month | null {
  const date = yearAndMonth(iso);
  return date ? MONTHS[(date.month + 3) % 12] : null;
}

/**
 * Whether a photo's date lies outside the school year that starts in
 * September of `startYear` and ends in August of the next year. Its month is
 * kept all the same: a photo taken in the summer before the start is still
 * the teacher's to file.
 */
export function outsideSchoolYear(iso: string, startYear: number): boolean {
  const date = yearAndMonth(iso);
  if (!date) return false;
  const schoolYear = date.month >= 9 ? date.year : date.year - 1;
  return schoolYear !== startYear;
}

/** "14/10/2025 09:30", as a French reader writes a date and hour; the text itself when it is not a date. */
export function shownDate(iso: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(iso);
  return match ? `${match[3]}/${match[2]}/${match[1]} ${match[4]}:${match[5]}` : iso;
}

/**
 * What "Valider" says: the photos sorted, and, when no result was written,
 * why (every chosen pupil had the skill validated with a picture already).
 */
export function sortedLabel(photos: number, results: number): string {
  const sorted = photos === 1 ? '1 photo triée' : `${photos} photos triées`;
  return results > 0 ? sorted : `${sorted} : les élèves choisis avaient déjà cette compétence validée avec une photo.`;
}
