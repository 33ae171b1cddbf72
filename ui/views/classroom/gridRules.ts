// The rules of the class grid, without a page: which columns a domain
// makes, what a cell reads, the counts in the headers, the pupils' order,
// where the arrow keys lead, and the month a click validates in.
import type { GridCell, GridPupil } from '../../data/classGrid';
import type { Month } from '../../data/constants';
import { compareNames } from '../../data/frenchOrder';
import type { SkillNode } from '../../data/types';

/** The months as a cell shows them, in the usual French abbreviations. */
export const SHORT_MONTHS: Readonly<Record<Month, string>> = {
  Septembre: 'sept.',
  Octobre: 'oct.',
  Novembre: 'nov.',
  Décembre: 'déc.',
  Janvier: 'janv.',
  Février: 'févr.',
  Mars: 'mars',
  Avril: 'avr.',
  Mai: 'mai',
  Juin: 'juin',
  Juillet: 'juil.',
  Août: 'août',
};

/** A month's short form; a name outside the twelve is shown as it is stored. */
export function shortMonth(month: string): string {
  return month in SHORT_MONTHS ? SHORT_MONTHS[month as Month] : month;
}

/** What a cell reads: the month of a validated result, a check mark when it has none, else nothing. */
export function cellText(cell: GridCell | undefined): string {
  if (!cell?.valid) return '';
  return cell.month === '' ? '✓' : shortMonth(cell.month);
}

/** The school-year month `today` falls in: the same rule as a new result's month. */
export { currentSchoolMonth } from '../../state/resultMonth';

/** Pupils in French alphabetical order: accents and case aside ("Éloïse" among the E's, "Léa" before "Louise"). */
export function frenchOrder<T extends { id: string; name: string }>(pupils: readonly T[]): T[] {
  // Two names equal to the collator keep one order from one load to the next.
  return [...pupils].sort((a, b) => compareNames(a.name, b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

export interface GridColumn {
  id: string;
  title: string;
}

/** A main skill's title over its columns. */
export interface GridGroup {
  id: string;
  title: string;
  span: number;
}

/** The columns of a domain, grouped under their main skills; a main skill without skills makes none. */
export function domainColumns(domain: SkillNode | null): { groups: GridGroup[]; columns: GridColumn[] } {
  const groups: GridGroup[] = [];
  const columns: GridColumn[] = [];
  for (const main of domain?.skills ?? []) {
    const skills = main.skills ?? [];
    if (skills.length === 0) continue;
    groups.push({ id: main.id, title: main.title, span: skills.length });
    for (const skill of skills) columns.push({ id: skill.id, title: skill.title });
  }
  return { groups, columns };
}

/** How many of `total` results hold a validation. */
export interface Count {
  valid: number;
  total: number;
}

/** A column's count: the pupils who have the skill validated, out of those who have the skill. */
export function columnCount(pupils: readonly GridPupil[], skillId: string): Count {
  let valid = 0;
  let total = 0;
  for (const pupil of pupils) {
    const cell = pupil.cells[skillId];
    if (!cell) continue;
    total++;
    if (cell.valid) valid++;
  }
  return { valid, total };
}

/** A row's count: the pupil's validated skills among the domain's columns. */
export function rowCount(pupil: GridPupil, columns: readonly GridColumn[]): Count {
  let valid = 0;
  let total = 0;
  for (const column of columns) {
    const cell = pupil.cells[column.id];
    if (!cell) continue;
    total++;
    if (cell.valid) valid++;
  }
  return { valid, total };
}

/** The pupils who have the skill but not validated, in the order given. */
export function pupilsWithout(pupils: readonly GridPupil[], skillId: string): GridPupil[] {
  return pupils.filter((pupil) => {
    const cell = pupil.cells[skillId];
    return cell !== undefined && !cell.valid;
  });
}

export interface CellPosition {
  row: number;
  column: number;
}

/**
 * Where a key moves the grid's active cell among `rows` × `columns`: the
 * arrows one step, Home and End to the row's ends. Null for any other key;
 * at an edge the cell stays where it is.
 */
export function moveCell(from: CellPosition, key: string, rows: number, columns: number): CellPosition | null {
  const clamp = (value: number, count: number) => Math.max(0, Math.min(count - 1, value));
  const steps: Record<string, [number, number]> = {
    ArrowUp: [-1, 0],
    ArrowDown: [1, 0],
    ArrowLeft: [0, -1],
    ArrowRight: [0, 1],
  };
  if (rows === 0 || columns === 0) return null;
  if (key === 'Home') return { row: clamp(from.row, rows), column: 0 };
  if (key === 'End') return { row: clamp(from.row, rows), column: columns - 1 };
  const step = steps[key];
  if (!step) return null;
  return { row: clamp(from.row + step[0], rows), column: clamp(from.column + step[1], columns) };
}
