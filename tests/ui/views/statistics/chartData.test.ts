import { describe, expect, test } from 'vitest';
import { MONTHS } from '@ui/data/constants';
import { cycleTimeline, domainsProgressByMonth, monthOfYear, skillsRadar, timeline, wrapLabel } from '@ui/views/statistics/chartData';

/** Twelve counts, zero except at the given month names. */
function counts(at: Record<string, number>): number[] {
  return MONTHS.map((month) => at[month] ?? 0);
}

describe('domainsProgressByMonth', () => {
  test('no validated result: the twelve months in school-year order and no dataset', () => {
    expect(domainsProgressByMonth([])).toEqual({
      labels: [
        'Septembre',
        'Octobre',
        'Novembre',
        'Décembre',
        'Janvier',
        'Février',
        'Mars',
        'Avril',
        'Mai',
        'Juin',
        'Juillet',
        'Août',
      ],
      datasets: [],
    });
  });

  test('two domains in "Octobre": one segment each, in its colour, zeros elsewhere', () => {
    const { datasets } = domainsProgressByMonth([
      { title: 'Langage', color: '#C40000', month: 'Octobre', count: 2 },
      { title: 'Maths', color: '#FFD43B', month: 'Octobre', count: 1 },
    ]);
    expect(datasets).toEqual([
      { label: 'Langage', backgroundColor: '#C40000', data: counts({ Octobre: 2 }) },
      { label: 'Maths', backgroundColor: '#FFD43B', data: counts({ Octobre: 1 }) },
    ]);
  });

  test('domains in first-appearance order, coloured by their first row; months set by rank', () => {
    const { datasets } = domainsProgressByMonth([
      { title: 'Maths', color: '#FFD43B', month: 'Août', count: 4 },
      { title: 'Langage', color: '#C40000', month: 'Mars', count: 1 },
      { title: 'Maths', color: '#000000', month: 'Septembre', count: 3 },
      { title: 'Monde', color: null, month: 'Juin', count: 5 },
    ]);
    expect(datasets).toEqual([
      { label: 'Maths', backgroundColor: '#FFD43B', data: counts({ Septembre: 3, Août: 4 }) },
      { label: 'Langage', backgroundColor: '#C40000', data: counts({ Mars: 1 }) },
      { label: 'Monde', backgroundColor: undefined, data: counts({ Juin: 5 }) },
    ]);
  });

  test.each([
    ['an empty month', ''],
    ['a missing month', null],
    ['a name outside the school year', 'Brumaire'],
  ])('%s is left out of the bars', (_name, month) => {
    const { datasets } = domainsProgressByMonth([
      { title: 'Langage', color: '#C40000', month, count: 7 },
      { title: 'Langage', color: '#C40000', month: 'Mai', count: 1 },
    ]);
    expect(datasets).toEqual([{ label: 'Langage', backgroundColor: '#C40000', data: counts({ Mai: 1 }) }]);
  });
});

describe('wrapLabel', () => {
  test.each([
    ['Mobiliser le langage dans toutes ses dimensions', ['Mobiliser le langage', 'dans toutes ses', 'dimensions']],
    ['Explorer le monde', ['Explorer le monde']],
    // 24 characters fit on a line, 25 do not.
    ['abcdefghij abcdefghijklm', ['abcdefghij abcdefghijklm']],
    ['abcdefghij abcdefghijklmn', ['abcdefghij', 'abcdefghijklmn']],
    ['Construireslespremiersoutils pour structurer', ['Construireslespremiersoutils', 'pour structurer']],
    ['', ['']],
  ])('%j', (title, lines) => {
    expect(wrapLabel(title)).toEqual(lines);
  });
});

describe('skillsRadar', () => {
  test('one wrapped label per domain, one dataset in the radar colours, a null percentage kept as no point', () => {
    expect(
      skillsRadar([
        { title: 'Mobiliser le langage dans toutes ses dimensions', percentage: 25 },
        { title: 'Explorer le monde', percentage: null },
        { title: 'Agir', percentage: 33.33 },
      ]),
    ).toEqual({
      labels: [['Mobiliser le langage', 'dans toutes ses', 'dimensions'], ['Explorer le monde'], ['Agir']],
      datasets: [
        {
          label: '',
          backgroundColor: 'rgba(51,255,55,0.2)',
          borderColor: 'rgba(251,155,55,1)',
          data: [25, null, 33.33],
        },
      ],
    });
  });
});

describe('timeline', () => {
  test('no validated skill: no entry', () => {
    expect(timeline([])).toEqual([]);
  });

  test('months by rank, the empty month first, titles in row order', () => {
    expect(
      timeline([
        { title: 'Sans mois', month: '' },
        { title: 'Compter', month: 'Octobre' },
        { title: 'Lire', month: 'Mars' },
        { title: 'Sauter', month: 'Octobre' },
        { title: 'Absent', month: null },
        { title: 'Chanter', month: 'Septembre' },
      ]),
    ).toEqual([
      { month: '', skills: ['Sans mois', 'Absent'] },
      { month: 'Septembre', skills: ['Chanter'] },
      { month: 'Octobre', skills: ['Compter', 'Sauter'] },
      { month: 'Mars', skills: ['Lire'] },
    ]);
  });
});

describe('the timeline over several school years', () => {
  test.each([
    { month: 'Septembre', expected: 'Septembre 2025' },
    { month: 'Décembre', expected: 'Décembre 2025' },
    { month: 'Janvier', expected: 'Janvier 2026' },
    { month: 'Août', expected: 'Août 2026' },
    { month: '', expected: '2025-2026' },
    { month: null, expected: '2025-2026' },
    { month: 'Trimestre', expected: '2025-2026' },
  ])('"$month" of 2025-2026 reads "$expected"', ({ month, expected }) => {
    expect(monthOfYear(month, 2025)).toBe(expected);
  });

  test('years in order, each month with its year, the Octobers of two years kept apart', () => {
    expect(
      cycleTimeline([
        { title: 'Compter', month: 'Octobre', startYear: 2025 },
        { title: 'Parler', month: 'Octobre', startYear: 2024 },
        { title: 'Sans mois', month: '', startYear: 2025 },
        { title: 'Lire', month: 'Mars', startYear: 2024 },
        { title: 'Écouter', month: 'Octobre', startYear: 2024 },
        { title: 'Chanter', month: 'Septembre', startYear: 2025 },
      ]),
    ).toEqual([
      { month: 'Octobre 2024', skills: ['Parler', 'Écouter'] },
      { month: 'Mars 2025', skills: ['Lire'] },
      { month: '2025-2026', skills: ['Sans mois'] },
      { month: 'Septembre 2025', skills: ['Chanter'] },
      { month: 'Octobre 2025', skills: ['Compter'] },
    ]);
  });
});
