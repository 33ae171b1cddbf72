// The shaping of the statistics rows into what the charts and the timeline
// draw. Rows come as the statistics queries return them; nothing here reads
// the database or needs a page.
import { MONTHS, monthRank } from '../../data/constants';
import { schoolYearText } from '../../data/schoolYear';
import type { CycleSkillMonth, DomainMonthCount, DomainPercentage, SkillMonth } from '../../data/statistics';

export interface BarDataset {
  label: string;
  backgroundColor: string | undefined;
  /** One count per month of the school year, September first. */
  data: number[];
}

export interface BarData {
  labels: string[];
  datasets: BarDataset[];
}

/**
 * The classroom's bars: the twelve months as labels and one dataset per
 * domain title, in the order in which the titles first appear, coloured as
 * that first row says. A count whose month is none of the twelve (a result
 * validated without a month) has no bar to go in and is left out.
 */
export function domainsProgressByMonth(rows: readonly DomainMonthCount[]): BarData {
  const domains = new Map<string, BarDataset>();
  for (const row of rows) {
    let domain = domains.get(row.title);
    if (!domain) {
      domain = { label: row.title, backgroundColor: row.color ?? undefined, data: MONTHS.map(() => 0) };
      domains.set(row.title, domain);
    }
    const rank = monthRank(row.month);
    if (rank >= 0) domain.data[rank] = row.count;
  }
  return { labels: [...MONTHS], datasets: [...domains.values()] };
}

const LABEL_LINE_LENGTH = 25;

/**
 * A radar label cut at spaces into lines shorter than 25 characters, so that
 * long domain titles stay readable around the chart. A word longer than a
 * line stands alone on its line.
 */
export function wrapLabel(title: string): string[] {
  const lines = [''];
  for (const word of title.split(' ')) {
    const last = lines[lines.length - 1];
    if (last.length + word.length < LABEL_LINE_LENGTH) lines[lines.length - 1] = last + ' ' + word;
    else lines.push(word);
  }
  const trimmed = lines.map((line) => line.trim());
  // A first word too long for a line leaves the first line empty: no blank line above the label.
  const kept = trimmed.filter((line) => line !== '');
  return kept.length > 0 ? kept : [''];
}

export interface RadarData {
  labels: string[][];
  datasets: { label: string; backgroundColor: string; borderColor: string; data: (number | null)[] }[];
}

/**
 * The pupil's radar: one axis per domain title, in row order, and one
 * dataset of percentages. A null percentage (nothing validated in the
 * domain) stays null, which the chart draws as no point.
 */
export function skillsRadar(rows: readonly DomainPercentage[]): RadarData {
  const percentages = new Map<string, number | null>();
  for (const row of rows) percentages.set(row.title, row.percentage);
  return {
    labels: [...percentages.keys()].map(wrapLabel),
    datasets: [
      {
        label: '',
        backgroundColor: 'rgba(51,255,55,0.2)',
        borderColor: 'rgba(251,155,55,1)',
        data: [...percentages.values()],
      },
    ],
  };
}

export interface TimelineEntry {
  /** The month's name; empty for the skills validated without a month. */
  month: string;
  skills: string[];
}

/**
 * The pupil's validated skills grouped by month, months in school-year
 * order. Skills without a month (empty or missing) come first, in an entry
 * of their own; within a month the skills keep the rows' order.
 */
export function timeline(rows: readonly SkillMonth[]): TimelineEntry[] {
  const months = new Map<string, string[]>();
  for (const row of rows) {
    const month = row.month ?? '';
    const skills = months.get(month);
    if (skills) skills.push(row.title);
    else months.set(month, [row.title]);
  }
  // The sort is stable: months outside the twelve keep their order, all first.
  return [...months]
    .map(([month, skills]) => ({ month, skills }))
    .sort((a, b) => monthRank(a.month) - monthRank(b.month));
}

// September to December of a school year fall in the year it starts; the
// rest in the next one.
const FIRST_MONTH_OF_NEXT_YEAR = monthRank('Janvier');

/**
 * A month of a school year named with its calendar year ("Octobre 2025" and
 * "Mars 2026" in 2025-2026); a skill without a month goes under the school
 * year itself ("2025-2026").
 */
export function monthOfYear(month: string | null, startYear: number): string {
  const rank = monthRank(month);
  if (rank < 0) return schoolYearText(startYear);
  return `${MONTHS[rank]} ${rank < FIRST_MONTH_OF_NEXT_YEAR ? startYear : startYear + 1}`;
}

/**
 * The timeline of several school years: years in order, each as `timeline`
 * orders one, and every month named with its year so that the Octobers of two
 * years are never merged.
 */
export function cycleTimeline(rows: readonly CycleSkillMonth[]): TimelineEntry[] {
  const years = new Map<number, CycleSkillMonth[]>();
  for (const row of rows) {
    const year = years.get(row.startYear);
    if (year) year.push(row);
    else years.set(row.startYear, [row]);
  }
  return [...years]
    .sort(([a], [b]) => a - b)
    .flatMap(([startYear, yearRows]) => timeline(yearRows).map(({ month, skills }) => ({ month: monthOfYear(month, startYear), skills })));
}
