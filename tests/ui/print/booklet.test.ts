import { describe, expect, test } from 'vitest';
import type { CoverItem, EarlierYear, SkillNode } from '@ui/data/printContract';
import {
  arrayByDomain,
  earlierCycleYears,
  printedEarlierTrees,
  readPeriod,
  coverItemLabel,
  coverLines,
  endAllowed,
  listByDomain,
  modelToDraw,
  monthEntries,
  moveCoverItem,
  periodFrom,
  footerLine,
  periodLine,
  windowTitle,
  type Period,
} from '@print/booklet';
import { MONTHS } from '@ui/data/domainsAndMonths';

let next = 0;
function skill(title: string, obtainingMonth: string, valid = true, extra: Partial<SkillNode> = {}): SkillNode {
  return { id: `s${++next}`, title, depth: 2, valid, obtainingMonth, comment: '', picture: '', ...extra };
}
function main(title: string, skills: SkillNode[]): SkillNode {
  return { id: `m${++next}`, title, depth: 1, skills };
}
function domain(title: string, mains: SkillNode[], color = '#C40000', icon = 'fa-solid fa-comment'): SkillNode {
  return { id: `d${++next}`, title, depth: 0, color, icon, skills: mains };
}

const YEAR: Period = { startPeriod: 'Septembre', endPeriod: 'Août' };

// What each model prints, reduced to titles: by domain then month, by domain
// in order, by month.
function printed(tree: SkillNode[], period: Period) {
  return {
    list: listByDomain(tree, period).map((d) => [d.title, d.months.map((m) => [m.month, m.skills.map((s) => s.title)])]),
    arrayByDomain: arrayByDomain(tree, period).map((d) => [d.title, d.skills.map((s) => s.title)]),
    byMonth: monthEntries(tree, period).map((m) => [m.month, m.skills.map((s) => s.title)]),
  };
}

describe('the selection every model shares', () => {
  test.each([
    {
      name: 'nothing valid in the period draws nothing',
      tree: [domain('Langage', [main('Oral', [skill('a', 'Mai', false), skill('b', 'Juillet'), skill('c', 'Mars', false, { comment: 'x', picture: 'pictures/p.jpg' })])])],
      period: { startPeriod: 'Septembre', endPeriod: 'Juin' },
      expected: { list: [], arrayByDomain: [], byMonth: [] },
    },
    {
      name: 'a valid result without a month never appears, nor does an empty month',
      tree: [domain('Langage', [main('Oral', [skill('a', ''), skill('b', 'Octobre')])])],
      period: YEAR,
      expected: { list: [['Langage', [['Octobre', ['b']]]]], arrayByDomain: [['Langage', ['b']]], byMonth: [['Octobre', ['b']]] },
    },
    {
      name: 'months in school-year order: September before January',
      tree: [domain('Maths', [main('Nombres', [skill('jan', 'Janvier'), skill('sep', 'Septembre'), skill('dec', 'Décembre')])])],
      period: YEAR,
      expected: {
        list: [['Maths', [['Septembre', ['sep']], ['Décembre', ['dec']], ['Janvier', ['jan']]]]],
        arrayByDomain: [['Maths', ['sep', 'dec', 'jan']]],
        byMonth: [['Septembre', ['sep']], ['Décembre', ['dec']], ['Janvier', ['jan']]],
      },
    },
    {
      name: '"Mai", "Octobre", "Octobre" in tree order: both of October first, in tree order, then May',
      tree: [domain('Arts', [main('Dessin', [skill('mai', 'Mai'), skill('oct1', 'Octobre')]), main('Chant', [skill('oct2', 'Octobre')])])],
      period: YEAR,
      expected: {
        list: [['Arts', [['Octobre', ['oct1', 'oct2']], ['Mai', ['mai']]]]],
        arrayByDomain: [['Arts', ['oct1', 'oct2', 'mai']]],
        byMonth: [['Octobre', ['oct1', 'oct2']], ['Mai', ['mai']]],
      },
    },
    {
      name: 'the period "Janvier" to "Janvier" keeps January alone',
      tree: [
        domain('Langage', [main('Oral', [skill('dec', 'Décembre'), skill('jan1', 'Janvier')])]),
        domain('Maths', [main('Nombres', [skill('feb', 'Février'), skill('jan2', 'Janvier')])]),
      ],
      period: { startPeriod: 'Janvier', endPeriod: 'Janvier' },
      expected: {
        list: [['Langage', [['Janvier', ['jan1']]]], ['Maths', [['Janvier', ['jan2']]]]],
        arrayByDomain: [['Langage', ['jan1']], ['Maths', ['jan2']]],
        byMonth: [['Janvier', ['jan1', 'jan2']]],
      },
    },
    {
      name: 'both ends of the period are printed, the months around them are not',
      tree: [domain('Langage', [main('Oral', [skill('sep', 'Septembre'), skill('oct', 'Octobre'), skill('mar', 'Mars'), skill('apr', 'Avril')])])],
      period: { startPeriod: 'Octobre', endPeriod: 'Mars' },
      expected: {
        list: [['Langage', [['Octobre', ['oct']], ['Mars', ['mar']]]]],
        arrayByDomain: [['Langage', ['oct', 'mar']]],
        byMonth: [['Octobre', ['oct']], ['Mars', ['mar']]],
      },
    },
    {
      name: 'a domain without a printed result is left out, months across domains follow tree order',
      tree: [
        domain('Vide', [main('Rien', [skill('no', 'Mars', false)])]),
        domain('B', [main('b', [skill('b-mar', 'Mars')])]),
        domain('A', [main('a', [skill('a-mar', 'Mars'), skill('a-sep', 'Septembre')])]),
      ],
      period: YEAR,
      expected: {
        list: [['B', [['Mars', ['b-mar']]]], ['A', [['Septembre', ['a-sep']], ['Mars', ['a-mar']]]]],
        arrayByDomain: [['B', ['b-mar']], ['A', ['a-sep', 'a-mar']]],
        byMonth: [['Septembre', ['a-sep']], ['Mars', ['b-mar', 'a-mar']]],
      },
    },
  ])('$name', ({ tree, period, expected }) => {
    expect(printed(tree, period)).toEqual(expected);
  });

  test('a printed result carries its branches for the rows and cards', () => {
    const tree = [domain('Langage', [main('Oral', [skill('parler', 'Mai', true, { comment: 'Bien', picture: 'pictures/a.jpg' })])], '', 'fa-solid fa-unknown')];
    expect(monthEntries(tree, YEAR)[0].skills[0]).toMatchObject({
      title: 'parler',
      comment: 'Bien',
      picture: 'pictures/a.jpg',
      mainSkill: 'Oral',
      domain: 'Langage',
      domainColor: '',
      domainIcon: 'fa-solid fa-unknown',
    });
  });
});

describe('the model drawn', () => {
  test.each([
    ['array-by-date', 'array-by-date'],
    ['array-by-domain', 'array-by-domain'],
    ['tiles-by-date', 'tiles-by-date'],
    ['list-by-domain', 'list-by-domain'],
    ['mosaic', 'list-by-domain'],
    ['', 'list-by-domain'],
    [undefined, 'list-by-domain'],
  ])('printModel %j draws %s', (value, expected) => {
    expect(modelToDraw(value)).toBe(expected);
  });
});

describe('the period selectors', () => {
  test.each([
    { start: 'Mars', end: 'Janvier', expected: { startPeriod: 'Mars', endPeriod: 'Mars' } },
    { start: 'Mars', end: 'Juin', expected: { startPeriod: 'Mars', endPeriod: 'Juin' } },
    { start: 'Juin', end: 'Juin', expected: { startPeriod: 'Juin', endPeriod: 'Juin' } },
    { start: 'Septembre', end: 'Août', expected: { startPeriod: 'Septembre', endPeriod: 'Août' } },
  ])('start $start with end $end gives $expected.endPeriod', ({ start, end, expected }) => {
    expect(periodFrom(start, end)).toEqual(expected);
  });

  test('from "Mars", the end selector offers March onwards only', () => {
    expect(MONTHS.filter((m) => !endAllowed('Mars', m))).toEqual(['Septembre', 'Octobre', 'Novembre', 'Décembre', 'Janvier', 'Février']);
    expect(MONTHS.filter((m) => !endAllowed('Septembre', m))).toEqual([]);
  });
});

describe('the cover', () => {
  const facts = { schoolName: 'École des Lilas', schoolPicture: '', studentPicture: '', classroomName: 'MS B', studentName: 'Léa', startYear: 2023, period: { startPeriod: 'Septembre', endPeriod: 'Juin' } };
  const items = (...shown: [string, boolean][]): CoverItem[] => shown.map(([item, show]) => ({ item, label: item, show }));

  test('lines in the items order, the year as the period, no line for an unset school picture or an unknown item', () => {
    const lines = coverLines(
      items(['year', true], ['school_picture', true], ['student_picture', true], ['student', true], ['logo', true], ['title', true], ['school', true], ['classroom', true]),
      facts,
    );
    expect(lines).toEqual([
      { item: 'year', level: 3, text: 'Septembre – Juin 2023-2024' },
      { item: 'student', level: 2, text: 'Léa' },
      { item: 'title', level: 1, text: 'Carnet de suivi des apprentissages' },
      { item: 'school', level: 2, text: 'École des Lilas' },
      { item: 'classroom', level: 2, text: 'MS B' },
    ]);
  });

  test('hidden items draw nothing; a set school picture or portrait draws its line', () => {
    const pictures = { ...facts, schoolPicture: 'pictures/s.png', studentPicture: 'pictures/lea.jpg' };
    const lines = coverLines(items(['title', true], ['school_picture', true], ['student_picture', true], ['year', false], ['student', false]), pictures);
    expect(lines).toEqual([
      { item: 'title', level: 1, text: 'Carnet de suivi des apprentissages' },
      { item: 'school_picture', level: 2, picture: 'pictures/s.png' },
      { item: 'student_picture', level: 2, picture: 'pictures/lea.jpg' },
    ]);
    expect(coverLines(items(['student_picture', false]), pictures)).toEqual([]);
  });

  test.each([
    { stored: 'Annéee', shown: 'Année' },
    { stored: 'Année', shown: 'Année' },
    { stored: 'Classe', shown: 'Classe' },
    { stored: 'Photo', shown: "Photo de l'école" },
    { stored: "Photo de l'élève", shown: "Photo de l'élève" },
  ])('the stored label "$stored" is shown as "$shown"', ({ stored, shown }) => {
    expect(coverItemLabel({ item: 'year', label: stored, show: true })).toBe(shown);
  });

  test('moving an item swaps it with its neighbour; a hidden item moved first stays hidden; moves off the ends change nothing', () => {
    const start = items(['title', true], ['school', false], ['year', true]);
    const moved = moveCoverItem(start, 1, -1);
    expect(moved.map((i) => [i.item, i.show])).toEqual([['school', false], ['title', true], ['year', true]]);
    expect(start.map((i) => i.item)).toEqual(['title', 'school', 'year']);
    expect(moveCoverItem(start, 0, -1)).toBe(start);
    expect(moveCoverItem(start, 2, 1)).toBe(start);
  });
});

describe('the period, the foot of the pages and the title bar', () => {
  test.each([
    { name: 'a school year', start: 'Septembre', end: 'Juin', year: 2025, expected: 'Septembre – Juin 2025-2026' },
    { name: 'a term', start: 'Janvier', end: 'Mars', year: 2024, expected: 'Janvier – Mars 2024-2025' },
    { name: 'one month', start: 'Mai', end: 'Mai', year: 2025, expected: 'Mai 2025-2026' },
  ])('$name reads "$expected"', ({ start, end, year, expected }) => {
    expect(periodLine({ startPeriod: start, endPeriod: end }, year)).toBe(expected);
  });

  test.each([
    { name: 'first name, class, year', student: 'Léa Martin', classroom: 'Grande section B', expected: 'Léa · Grande section B · 2025-2026' },
    { name: 'a compound first name kept whole', student: 'Marie-Ève Dupont', classroom: 'MS', expected: 'Marie-Ève · MS · 2025-2026' },
    { name: 'spaces around the names dropped', student: '  Hugo  ', classroom: ' PS A ', expected: 'Hugo · PS A · 2025-2026' },
    { name: 'an empty class name leaves no empty part', student: 'Hugo', classroom: '', expected: 'Hugo · 2025-2026' },
  ])('footer: $name', ({ student, classroom, expected }) => {
    expect(footerLine(student, classroom, 2025)).toBe(expected);
  });

  test('the title bar names the pupil and the period', () => {
    expect(windowTitle('Léa Martin ', { startPeriod: 'Janvier', endPeriod: 'Juin' }, 2025)).toBe('Carnet de Léa Martin – Janvier – Juin 2025-2026');
  });
});

// A pupil's row of an earlier school year, as the payload carries it.
function earlier(startYear: number, name: string, evaluation: string | null, skills: SkillNode[] = []): EarlierYear {
  return {
    classroom: { id: `c${startYear}`, name, startYear, archived: 1 },
    student: { id: `p${startYear}`, classroom: `c${startYear}`, name: 'Léa Martin', evaluation },
    skills,
  };
}

const CYCLE: Period = { startPeriod: 'Tout le cycle', endPeriod: 'Mars' };

describe('the whole cycle', () => {
  test('prints every month of a year, July and August too, whatever end month is kept beside it', () => {
    const tree = [domain('Langage', [main('Oral', [skill('sep', 'Septembre'), skill('apr', 'Avril'), skill('aug', 'Août'), skill('none', ''), skill('no', 'Mai', false)])])];
    expect(printed(tree, CYCLE)).toEqual({
      list: [['Langage', [['Septembre', ['sep']], ['Avril', ['apr']], ['Août', ['aug']]]]],
      arrayByDomain: [['Langage', ['sep', 'apr', 'aug']]],
      byMonth: [['Septembre', ['sep']], ['Avril', ['apr']], ['Août', ['aug']]],
    });
  });

  // Stored values come from a file: one written by hand or by a newer program reads as the default.
  test.each([
    { name: 'two months', stored: { startPeriod: 'Octobre', endPeriod: 'Mars' }, read: { startPeriod: 'Octobre', endPeriod: 'Mars' } },
    { name: 'the whole cycle keeps its end month', stored: CYCLE, read: CYCLE },
    { name: 'an unknown start', stored: { startPeriod: 'Trimestre 1', endPeriod: 'Mars' }, read: { startPeriod: 'Septembre', endPeriod: 'Mars' } },
    { name: 'an unknown end', stored: { startPeriod: 'Octobre', endPeriod: '' }, read: { startPeriod: 'Octobre', endPeriod: 'Juin' } },
    { name: 'the whole cycle with an unknown end', stored: { startPeriod: 'Tout le cycle', endPeriod: 'toujours' }, read: { startPeriod: 'Tout le cycle', endPeriod: 'Juin' } },
    { name: 'an unknown start before an early end', stored: { startPeriod: 'x', endPeriod: 'Septembre' }, read: { startPeriod: 'Septembre', endPeriod: 'Septembre' } },
    { name: 'an end before the start', stored: { startPeriod: 'Juillet', endPeriod: 'Mars' }, read: { startPeriod: 'Juillet', endPeriod: 'Juillet' } },
  ])('reading the stored period: $name', ({ stored, read }) => {
    expect(readPeriod(stored)).toEqual(read);
  });

  test('an unknown stored end prints as the default June, not as nothing', () => {
    const tree = [domain('Langage', [main('Oral', [skill('oct', 'Octobre'), skill('jul', 'Juillet')])])];
    expect(printed(tree, { startPeriod: 'Septembre', endPeriod: 'Juni' }).byMonth).toEqual([['Octobre', ['oct']]]);
  });

  test('going back from the whole cycle to a month keeps the end month stored with it', () => {
    expect(periodFrom('Tout le cycle', 'Mars')).toEqual(CYCLE);
    expect(periodFrom('Octobre', readPeriod(CYCLE).endPeriod)).toEqual({ startPeriod: 'Octobre', endPeriod: 'Mars' });
  });

  const years = [earlier(2024, 'PS – Les Loups', '<p>Une belle année.</p>'), earlier(2023, 'TPS', '<p>&nbsp;</p><br>')];

  test.each([
    { name: 'the cover of a pupil in his third year', period: CYCLE, earlier: years, line: 'Tout le cycle 2023-2026', foot: 'Léa · Tout le cycle 2023-2026' },
    { name: 'a pupil in his first year', period: CYCLE, earlier: [], line: 'Tout le cycle 2025-2026', foot: 'Léa · Tout le cycle 2025-2026' },
    { name: 'months of the year ignore the earlier years', period: { startPeriod: 'Septembre', endPeriod: 'Juin' }, earlier: years, line: 'Septembre – Juin 2025-2026', foot: 'Léa · GS – Les Loups · 2025-2026' },
  ])('$name: "$line"', ({ period, earlier, line, foot }) => {
    expect(periodLine(period, 2025, earlier)).toBe(line);
    expect(footerLine('Léa Martin', 'GS – Les Loups', 2025, period, earlier)).toBe(foot);
    expect(windowTitle('Léa Martin', period, 2025, earlier)).toBe(`Carnet de Léa Martin – ${line}`);
    const facts = { schoolName: '', schoolPicture: '', studentPicture: '', classroomName: '', studentName: '', startYear: 2025, period, earlierYears: earlier };
    expect(coverLines([{ item: 'year', label: 'Année', show: true }], facts)).toEqual([{ item: 'year', level: 3, text: line }]);
  });

  test('earlier years oldest first, each under its heading, an assessment of tags and spaces alone left out', () => {
    expect(earlierCycleYears(years).map(({ id, heading, assessment }) => ({ id, heading, assessment }))).toEqual([
      { id: 'p2023', heading: 'Année 2023-2024 – TPS', assessment: '' },
      { id: 'p2024', heading: 'Année 2024-2025 – PS – Les Loups', assessment: '<p>Une belle année.</p>' },
    ]);
    expect(earlierCycleYears([earlier(2024, 'PS', null)])[0].assessment).toBe('');
  });

  test("the earlier years' trees, whose pictures the booklet needs, only for the whole cycle", () => {
    const tree = [domain('Langage', [main('Oral', [skill('a', 'Mai', true, { picture: 'pictures/a.jpg' })])])];
    const withTree = [earlier(2024, 'PS', null, tree)];
    expect(printedEarlierTrees(CYCLE, withTree)).toEqual(tree);
    expect(printedEarlierTrees({ startPeriod: 'Septembre', endPeriod: 'Juin' }, withTree)).toEqual([]);
    expect(printedEarlierTrees(CYCLE)).toEqual([]);
  });
});
