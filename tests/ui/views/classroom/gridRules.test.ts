// The class grid's rules as tables: short months and cell texts, the school
// month of a date, the pupils' French order, a domain's columns, the header
// counts, the pupils still without a skill, and the keyboard's moves.
import { describe, expect, test } from 'vitest';
import type { GridCell, GridPupil } from '@ui/data/classGrid';
import { MONTHS } from '@ui/data/constants';
import type { SkillNode } from '@ui/data/types';
import {
  cellText,
  columnCount,
  currentSchoolMonth,
  domainColumns,
  frenchOrder,
  moveCell,
  pupilsWithout,
  rowCount,
  shortMonth,
} from '@ui/views/classroom/gridRules';

describe('what a cell reads', () => {
  test('every month has its short form, each different', () => {
    const short = MONTHS.map(shortMonth);
    expect(short).toEqual(['sept.', 'oct.', 'nov.', 'déc.', 'janv.', 'févr.', 'mars', 'avr.', 'mai', 'juin', 'juil.', 'août']);
  });

  const valid = (month: string): GridCell => ({ valid: true, month, marked: false });
  test.each([
    { name: 'validated in October', cell: valid('Octobre'), expected: 'oct.' },
    { name: 'validated without a month', cell: valid(''), expected: '✓' },
    { name: 'validated in a month of another spelling', cell: valid('Sept'), expected: 'Sept' },
    { name: 'a month but not validated', cell: { valid: false, month: 'Mars', marked: true }, expected: '' },
    { name: 'no copy of the skill', cell: undefined, expected: '' },
  ])('$name → "$expected"', ({ cell, expected }) => {
    expect(cellText(cell)).toBe(expected);
  });
});

test.each([
  { date: '2026-09-01', expected: 'Septembre' },
  { date: '2026-12-31', expected: 'Décembre' },
  { date: '2027-01-01', expected: 'Janvier' },
  { date: '2027-06-15', expected: 'Juin' },
  { date: '2027-08-31', expected: 'Août' },
])('the school month of $date is $expected', ({ date, expected }) => {
  expect(currentSchoolMonth(new Date(`${date}T12:00:00`))).toBe(expected);
});

test('pupils come in French order, accents and case aside, equal names in one steady order', () => {
  const names = ['Zoé', 'Louise', 'éloïse', 'Léa', 'Emma', 'Élodie', 'adam', 'Ambre', 'Lea', 'Œdipe', 'Noé'];
  const pupils = names.map((name, i) => ({ id: `p${String(names.length - i).padStart(2, '0')}`, name }));
  expect(frenchOrder(pupils).map((p) => p.name)).toEqual(['adam', 'Ambre', 'Élodie', 'éloïse', 'Emma', 'Lea', 'Léa', 'Louise', 'Noé', 'Œdipe', 'Zoé']);
  expect(frenchOrder([...pupils].reverse())).toEqual(frenchOrder(pupils));
});

const node = (id: string, depth: number, skills?: SkillNode[]): SkillNode => ({ id, title: `T${id}`, depth, skills });

test('a domain gives one column per skill, grouped by main skill; empty main skills give none', () => {
  const domain = node('d', 0, [
    node('m1', 1, [node('s1', 2), node('s2', 2)]),
    node('m2', 1, []),
    node('m3', 1, [node('s3', 2)]),
  ]);
  expect(domainColumns(domain)).toEqual({
    groups: [
      { id: 'm1', title: 'Tm1', span: 2 },
      { id: 'm3', title: 'Tm3', span: 1 },
    ],
    columns: [
      { id: 's1', title: 'Ts1' },
      { id: 's2', title: 'Ts2' },
      { id: 's3', title: 'Ts3' },
    ],
  });
  expect(domainColumns(null)).toEqual({ groups: [], columns: [] });
});

describe('counts', () => {
  const cell = (valid: boolean): GridCell => ({ valid, month: valid ? 'Mars' : '', marked: false });
  // Léa has both; Adam one of two; Zoé lost her copy of s2; Noé has nothing validated.
  const pupils: GridPupil[] = [
    { id: 'lea', name: 'Léa', cells: { s1: cell(true), s2: cell(true) } },
    { id: 'adam', name: 'Adam', cells: { s1: cell(false), s2: cell(true) } },
    { id: 'zoe', name: 'Zoé', cells: { s1: cell(true) } },
    { id: 'noe', name: 'Noé', cells: { s1: cell(false), s2: cell(false) } },
  ];
  const columns = [
    { id: 's1', title: '' },
    { id: 's2', title: '' },
  ];

  test.each([
    { skill: 's1', expected: { valid: 2, total: 4 }, without: ['Adam', 'Noé'] },
    { skill: 's2', expected: { valid: 2, total: 3 }, without: ['Noé'] },
    { skill: 'unknown', expected: { valid: 0, total: 0 }, without: [] },
  ])('column $skill: $expected.valid/$expected.total, without it $without', ({ skill, expected, without }) => {
    expect(columnCount(pupils, skill)).toEqual(expected);
    expect(pupilsWithout(pupils, skill).map((p) => p.name)).toEqual(without);
  });

  test.each([
    { pupil: 0, expected: { valid: 2, total: 2 } },
    { pupil: 1, expected: { valid: 1, total: 2 } },
    { pupil: 2, expected: { valid: 1, total: 1 } },
    { pupil: 3, expected: { valid: 0, total: 2 } },
  ])('row $pupil: $expected.valid/$expected.total', ({ pupil, expected }) => {
    expect(rowCount(pupils[pupil], columns)).toEqual(expected);
  });
});

test.each([
  { name: 'right', from: [1, 1], key: 'ArrowRight', expected: [1, 2] },
  { name: 'left', from: [1, 1], key: 'ArrowLeft', expected: [1, 0] },
  { name: 'up', from: [1, 1], key: 'ArrowUp', expected: [0, 1] },
  { name: 'down', from: [1, 1], key: 'ArrowDown', expected: [2, 1] },
  { name: 'right at the last column stays', from: [0, 3], key: 'ArrowRight', expected: [0, 3] },
  { name: 'up at the first row stays', from: [0, 2], key: 'ArrowUp', expected: [0, 2] },
  { name: 'down at the last row stays', from: [2, 0], key: 'ArrowDown', expected: [2, 0] },
  { name: 'left at the first column stays', from: [2, 0], key: 'ArrowLeft', expected: [2, 0] },
  { name: 'Home', from: [2, 2], key: 'Home', expected: [2, 0] },
  { name: 'End', from: [2, 1], key: 'End', expected: [2, 3] },
  { name: 'from past the end, after a domain of fewer columns', from: [5, 9], key: 'ArrowLeft', expected: [2, 3] },
  { name: 'another key', from: [1, 1], key: 'a', expected: null },
])('keyboard: $name', ({ from, key, expected }) => {
  const moved = moveCell({ row: from[0], column: from[1] }, key, 3, 4);
  expect(moved && [moved.row, moved.column]).toEqual(expected);
});

test('keyboard: an empty grid has nowhere to go', () => {
  expect(moveCell({ row: 0, column: 0 }, 'ArrowRight', 0, 4)).toBeNull();
  expect(moveCell({ row: 0, column: 0 }, 'ArrowDown', 3, 0)).toBeNull();
});
