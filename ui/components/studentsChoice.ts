// The rules of choosing pupils for a group result, without a page.
import { readStoredResult } from '../data/skillResults';
import type { StoredResult } from '../data/skillResults';

/** The pupils of `all` that `chosen` lacks, in the order of `all`. */
export function invertChoice(all: readonly string[], chosen: readonly string[]): string[] {
  const taken = new Set(chosen);
  return all.filter((id) => !taken.has(id));
}

/** What the chooser's button says of the pupils chosen. */
export function chosenCountLabel(count: number): string {
  if (count === 0) return 'Aucun élève sélectionné';
  if (count === 1) return '1 élève sélectionné';
  return `${count} élèves sélectionnés`;
}

/** The pupils who already have the skill validated, each with the month it was obtained in (or empty). */
export function alreadyValidated(results: readonly StoredResult[]): Record<string, string> {
  const found: Record<string, string> = {};
  for (const row of results) {
    const result = readStoredResult(row.data);
    if (result.valid === true) found[row.student] = typeof result.obtainingMonth === 'string' ? result.obtainingMonth : '';
  }
  return found;
}

/** The choice a group starts with: every pupil who does not have the skill validated yet. */
export function defaultChoice(all: readonly string[], already: Readonly<Record<string, string>>): string[] {
  return all.filter((id) => !(id in already));
}

/** The note beside a pupil who already has the skill. */
export function alreadyNote(month: string): string {
  return month === '' ? 'déjà validée' : `déjà validée en ${month}`;
}

/** The line under the chooser's button when some pupils already have the skill. */
export function alreadyCountLabel(count: number): string {
  if (count === 0) return '';
  return count === 1 ? '1 élève a déjà cette compétence validée' : `${count} élèves ont déjà cette compétence validée`;
}

/** The closing confirmation of a group validation. */
export function validatedLabel(count: number): string {
  return `La compétence a été validée pour ${count} ${count === 1 ? 'élève' : 'élèves'}.`;
}
