// What the booklet shows, worked out without the page: which results are
// printed in the chosen period, and how each of the four models groups them.
// The views only draw what these functions return.
import { MONTHS, monthRank } from '@ui/data/domainsAndMonths';
import type { ClassroomRow, CoverItem, EarlierYear, SkillNode } from '@ui/data/printContract';
import { schoolYearText } from '@ui/data/printContract';
import {
  type Period,
  WHOLE_CYCLE,
  coverItemLabel,
  endAllowed,
  isWholeCycle,
  modelToDraw,
  moveCoverItem,
  periodFrom,
  readPeriod,
} from '@ui/components/printChoices';

// The choices the print controls offer live with them; the booklet's own tests and views keep reaching them here.
export { type Period, WHOLE_CYCLE, coverItemLabel, endAllowed, isWholeCycle, modelToDraw, moveCoverItem, periodFrom, readPeriod };

const WHOLE_YEAR: Period = { startPeriod: MONTHS[0], endPeriod: MONTHS[MONTHS.length - 1] };

/** The months a year's results are printed for: the chosen ones, or every month of each year for the whole cycle. */
export function printedPeriod(period: Period): Period {
  return isWholeCycle(period) ? WHOLE_YEAR : readPeriod(period);
}

/** A printed result with the titles of the branches it hangs from. */
export interface PrintedSkill extends SkillNode {
  mainSkill: string;
  domain: string;
  domainIcon: string;
  domainColor: string;
}

export interface DomainHead {
  id: string;
  title: string;
  color: string;
  icon: string;
}

export interface MonthGroup<T> {
  month: string;
  skills: T[];
}

/** `ListByDomain`: a domain's printed results by month. */
export interface DomainByMonth extends DomainHead {
  months: MonthGroup<PrintedSkill>[];
}

/** `ArrayByDomain`: a domain's printed results in one list sorted by month. */
export interface DomainRows extends DomainHead {
  skills: PrintedSkill[];
}

/**
 * A result is printed when it is validated and its month lies within the
 * period, both ends included. A validated result without a month has rank
 * -1 and so is never printed.
 */
export function isPrinted(skill: SkillNode, period: Period): boolean {
  const rank = monthRank(skill.obtainingMonth);
  const { startPeriod, endPeriod } = printedPeriod(period);
  return skill.valid === true && rank >= 0 && rank >= monthRank(startPeriod) && rank <= monthRank(endPeriod);
}

function head(domain: SkillNode): DomainHead {
  return { id: domain.id, title: domain.title, color: domain.color ?? '', icon: domain.icon ?? '' };
}

/** The printed results of one domain, in tree order. */
function printedOf(domain: SkillNode, period: Period): PrintedSkill[] {
  const printed: PrintedSkill[] = [];
  for (const main of domain.skills ?? []) {
    for (const skill of main.skills ?? []) {
      if (!isPrinted(skill, period)) continue;
      printed.push({
        ...skill,
        mainSkill: main.title,
        domain: domain.title,
        domainIcon: domain.icon ?? '',
        domainColor: domain.color ?? '',
      });
    }
  }
  return printed;
}

/** Month rank for ordering groups: the empty name after "Août". */
function groupRank(month: string): number {
  const rank = monthRank(month);
  return rank < 0 ? MONTHS.length : rank;
}

/** Groups by month, tree order kept inside each month, months in school-year order. */
function byMonth(skills: PrintedSkill[]): MonthGroup<PrintedSkill>[] {
  const groups = new Map<string, PrintedSkill[]>();
  for (const skill of skills) {
    const month = skill.obtainingMonth ?? '';
    const group = groups.get(month);
    if (group) group.push(skill);
    else groups.set(month, [skill]);
  }
  return [...groups.entries()]
    .map(([month, list]) => ({ month, skills: list }))
    .sort((a, b) => groupRank(a.month) - groupRank(b.month));
}

export function listByDomain(tree: SkillNode[], period: Period): DomainByMonth[] {
  return tree
    .map((domain) => ({ ...head(domain), months: byMonth(printedOf(domain, period)) }))
    .filter((group) => group.months.length > 0);
}

export function arrayByDomain(tree: SkillNode[], period: Period): DomainRows[] {
  return tree
    .map((domain) => {
      // Array.prototype.sort is stable: results of one month keep tree order.
      const skills = printedOf(domain, period).sort((a, b) => groupRank(a.obtainingMonth ?? '') - groupRank(b.obtainingMonth ?? ''));
      return { ...head(domain), skills };
    })
    .filter((group) => group.skills.length > 0);
}

/** `ArrayByDate` and `TilesByDate`: every printed result by month, tree order within a month. */
export function monthEntries(tree: SkillNode[], period: Period): MonthGroup<PrintedSkill>[] {
  return byMonth(tree.flatMap((domain) => printedOf(domain, period)));
}

/**
 * A list cut after its first item. The views draw a heading and the first
 * item under it as one block that is never cut, so that no heading is left
 * alone at the foot of a page; the rest follows freely.
 */
export function firstAndRest<T>(items: T[]): [T[], T[]] {
  return [items.slice(0, 1), items.slice(1)];
}

export type CoverLine =
  | { item: string; level: 1 | 2 | 3; text: string }
  | { item: 'school_picture' | 'student_picture'; level: 2; picture: string };

/** What the cover needs besides its items. */
export interface CoverFacts {
  schoolName: string;
  schoolPicture: string;
  /** The pupil's portrait (relative path); empty when none. */
  studentPicture: string;
  classroomName: string;
  studentName: string;
  startYear: number;
  period: Period;
  /** The pupil's earlier school years, which the whole cycle's period spans too. */
  earlierYears?: readonly EarlierYear[];
}

export const BOOKLET_TITLE = 'Carnet de suivi des apprentissages';

/** "2023-2024" for a school year starting in 2023. */
export function schoolYearLine(startYear: number): string {
  return schoolYearText(startYear);
}

/**
 * The school years a booklet covers: its own ("2025-2026"), or for the whole
 * cycle from the first earlier year to its own ("2024-2027").
 */
export function bookletYears(period: Period, startYear: number, earlierYears: readonly EarlierYear[] = []): string {
  if (!isWholeCycle(period)) return schoolYearLine(startYear);
  const first = Math.min(startYear, ...earlierYears.map((year) => year.classroom.startYear));
  return `${first}-${startYear + 1}`;
}

/** "Septembre – Juin 2025-2026"; a period of one month names it once; "Tout le cycle 2024-2027" for the whole cycle. */
export function periodLine(period: Period, startYear: number, earlierYears: readonly EarlierYear[] = []): string {
  if (isWholeCycle(period)) return `${WHOLE_CYCLE} ${bookletYears(period, startYear, earlierYears)}`;
  const { startPeriod, endPeriod } = readPeriod(period);
  const months = startPeriod === endPeriod ? startPeriod : `${startPeriod} – ${endPeriod}`;
  return `${months} ${schoolYearLine(startYear)}`;
}

/** The pupil's first name: the name's first word ("Léa" of "Léa Martin"), or the whole name when it is one word. */
export function firstName(name: string): string {
  return name.trim().split(/\s+/)[0] ?? '';
}

/**
 * What the foot of every page after the cover says besides its number: "Léa
 * · Grande section B · 2025-2026". A booklet of the whole cycle goes through
 * several classes, so its foot names the cycle instead: "Léa · Tout le cycle
 * 2024-2027".
 */
export function footerLine(
  studentName: string,
  classroomName: string,
  startYear: number,
  period: Period = WHOLE_YEAR,
  earlierYears: readonly EarlierYear[] = [],
): string {
  const parts = isWholeCycle(period)
    ? [firstName(studentName), periodLine(period, startYear, earlierYears)]
    : [firstName(studentName), classroomName.trim(), schoolYearLine(startYear)];
  return parts.filter((part) => part !== '').join(' · ');
}

/**
 * The print window's title: the pupil and the period, so that the period
 * kept from the previous pupil is seen before anything is printed.
 */
export function windowTitle(studentName: string, period: Period, startYear: number, earlierYears: readonly EarlierYear[] = []): string {
  return `Carnet de ${studentName.trim()} – ${periodLine(period, startYear, earlierYears)}`;
}

/** One school year of a booklet of the whole cycle. */
export interface CycleYear {
  /** The pupil's row of that year: it keys the year and holds its assessment. */
  id: string;
  /** "Année 2024-2025 – Petite section". */
  heading: string;
  skills: SkillNode[];
  /** That year's assessment, formatted as the teacher wrote it; empty when it holds no text. */
  assessment: string;
}

/** Whether a formatted assessment holds any text: tags, spaces and non-breaking spaces alone print nothing. */
export function hasText(html: string | null | undefined): boolean {
  return (html ?? '').replace(/<[^>]*>|&nbsp;|\s/g, '') !== '';
}

/** "Année 2025-2026 – Grande section B": the heading each year of the whole cycle is printed under. */
export function yearHeading(classroom: Pick<ClassroomRow, 'name' | 'startYear'>): string {
  return `Année ${schoolYearLine(classroom.startYear)} – ${classroom.name.trim()}`;
}

/**
 * The earlier years a booklet of the whole cycle prints before the pupil's
 * current one, oldest first, each with its tree and assessment.
 */
export function earlierCycleYears(earlierYears: readonly EarlierYear[]): CycleYear[] {
  return [...earlierYears]
    .sort((a, b) => a.classroom.startYear - b.classroom.startYear)
    .map((year) => ({
      id: year.student.id,
      heading: yearHeading(year.classroom),
      skills: year.skills,
      assessment: hasText(year.student.evaluation) ? (year.student.evaluation ?? '') : '',
    }));
}

/** The earlier years' trees the booklet prints, whose pictures it needs: none unless it prints the whole cycle. */
export function printedEarlierTrees(period: Period, earlierYears: readonly EarlierYear[] = []): SkillNode[] {
  return isWholeCycle(period) ? earlierYears.flatMap((year) => year.skills) : [];
}

/** The cover's lines, in the items' order: hidden items, unknown items and an unset picture draw nothing. */
export function coverLines(items: CoverItem[], facts: CoverFacts): CoverLine[] {
  const lines: CoverLine[] = [];
  for (const { item, show } of items) {
    if (!show) continue;
    if (item === 'title') lines.push({ item, level: 1, text: BOOKLET_TITLE });
    else if (item === 'school') lines.push({ item, level: 2, text: facts.schoolName });
    else if (item === 'school_picture' && facts.schoolPicture) lines.push({ item, level: 2, picture: facts.schoolPicture });
    else if (item === 'student_picture' && facts.studentPicture) lines.push({ item, level: 2, picture: facts.studentPicture });
    else if (item === 'classroom') lines.push({ item, level: 2, text: facts.classroomName });
    else if (item === 'student') lines.push({ item, level: 2, text: facts.studentName });
    else if (item === 'year') lines.push({ item, level: 3, text: periodLine(facts.period, facts.startYear, facts.earlierYears) });
  }
  return lines;
}

