// The rules of choosing pupils for a group result, without a page.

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
