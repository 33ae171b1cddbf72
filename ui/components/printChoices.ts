// The print options both windows offer: the model drawn for a stored value,
// the period's two ends, and the cover's items.
import { monthRank } from '../data/domainsAndMonths';
import { defaultSettings, type CoverItem, type PrintModel, type Settings } from '../data/printContract';

/** The part of the settings that decides what is printed. */
export type Period = Pick<Settings, 'startPeriod' | 'endPeriod'>;

/**
 * The start of the period that prints every school year of the pupil's cycle,
 * each whole. It is stored as the start month is, with the end month kept
 * beside it: a program that knows no such period reads an unknown start,
 * which it takes as the year's beginning, up to that end month.
 */
export const WHOLE_CYCLE = 'Tout le cycle';

export function isWholeCycle(period: Period): boolean {
  return period.startPeriod === WHOLE_CYCLE;
}

/**
 * The period as the controls show it and the booklet prints it: a stored
 * start or end that is no month (a file written by hand or by a newer
 * program) reads as the default one. The whole cycle keeps its end month, to
 * come back to when a month is chosen again.
 */
export function readPeriod(period: Period): Period {
  const defaults = defaultSettings();
  const start = isWholeCycle(period) || monthRank(period.startPeriod) >= 0 ? period.startPeriod : defaults.startPeriod;
  const end = monthRank(period.endPeriod) >= 0 ? period.endPeriod : defaults.endPeriod;
  return isWholeCycle({ startPeriod: start, endPeriod: end }) ? { startPeriod: start, endPeriod: end } : periodFrom(start, end);
}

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

/**
 * The period once the start is `start`: an end that would come before it
 * moves up to it. The whole cycle keeps the end month as it is.
 */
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
