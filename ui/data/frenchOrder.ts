// Names are listed as a French reader expects: "Éloïse" among the E's and
// "Léa" before "Louise", whatever the case or the accents. SQLite's byte
// order puts every accented initial after "Z".

const collator = new Intl.Collator('fr', { sensitivity: 'base', numeric: true });

/** Compares two names in French order, case and accents aside. */
export function compareNames(a: string, b: string): number {
  return collator.compare(a, b);
}

/** A copy of `list` sorted by `name` in French order; equal names keep their order. */
export function sortByName<T extends { name: string }>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => compareNames(a.name, b.name));
}

/** `text` in lower case without its accents, for filters that ignore both. */
export function foldForSearch(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLocaleLowerCase('fr');
}
