// The print options both windows offer: the model drawn for a stored value,
// the period's two ends, and the cover's items.
import { monthRank } from '../data/domainsAndMonths';
import type { CoverItem, PrintModel, Settings } from '../data/printContract';

/** The part of the settings that decides what is printed. */
export type Period = Pick<Settings, 'startPeriod' | 'endPeriod'>;

/** The model drawn for a `printModel` value: anything unknown draws the list by domain. */
export function modelToDraw(printModel: string | undefined): PrintModel {
  switch (printModel) {
    case 'array-by-date':
    case 'array-by-domain':
    case 'tiles-by-date':
      return printModel;
    default:
      return 'list-by-domain';
  }
}

/** The period once the start month is `start`: an end that would come before it moves up to it. */
export function periodFrom(start: string, end: string): Period {
  return { startPeriod: start, endPeriod: monthRank(start) > monthRank(end) ? start : end };
}

/** Whether `month` is offered as the end of a period starting with `start`. */
export function endAllowed(start: string, month: string): boolean {
  return monthRank(month) >= monthRank(start);
}

// Settings written by earlier versions hold the year's label misspelt, and
// name the school's picture "Photo", which beside the pupil's portrait says
// too little; the stored record is left alone and only its display is mended.
const MENDED_COVER_LABELS: Record<string, string> = { Annéee: 'Année', Photo: "Photo de l'école" };

/** The name the cover panel shows for an item. */
export function coverItemLabel(item: CoverItem): string {
  return MENDED_COVER_LABELS[item.label] ?? item.label;
}

/** The cover items after swapping the item at `index` with its neighbour `index + step`. */
export function moveCoverItem(items: CoverItem[], index: number, step: -1 | 1): CoverItem[] {
  const other = index + step;
  if (index < 0 || other < 0 || index >= items.length || other >= items.length) return items;
  const moved = items.map((item) => ({ ...item }));
  [moved[index], moved[other]] = [moved[other], moved[index]];
  return moved;
}
