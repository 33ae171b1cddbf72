// The month a new result starts with. A teacher records a morning's work in
// one month, so the month she chose last is offered again for the rest of the
// session; before any choice, the running month of the school year. Never an
// empty month, which would hold "Valider" back without a word.
import { MONTHS, type Month } from '../data/domainsAndMonths';

let chosen: Month | null = null;

/** The school month of `today`: September is the first, August the last. */
export function currentSchoolMonth(today: Date = new Date()): Month {
  return MONTHS[(today.getMonth() + 4) % 12];
}

/** The month to offer for a new result. */
export function startingMonth(today: Date = new Date()): Month {
  return chosen ?? currentSchoolMonth(today);
}

/** Called whenever the teacher picks a month for a result. */
export function rememberMonth(month: string): void {
  if ((MONTHS as readonly string[]).includes(month)) chosen = month as Month;
}

/** Forgets the choice, as a new session does. */
export function forgetMonth(): void {
  chosen = null;
}
