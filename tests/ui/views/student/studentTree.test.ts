// The pupil tree's rules without a page: counters, gauges, the filter and
// the four-character rule.
import { describe, expect, test } from 'vitest';
import type { SkillNode } from '@ui/data/types';
import {
  addCounters,
  filterExpandsAll,
  filterTree,
  parentIds,
  showsGauge,
  toggled,
  type StudentNode,
} from '@ui/views/student/studentTree';
import { findNode } from '@ui/views/classroom/skillsTree';

const skill = (id: string, title: string, valid = false): SkillNode => ({
  id,
  title,
  depth: 2,
  comment: '',
  obtainingMonth: valid ? 'Mars' : '',
  valid,
  picture: '',
});

/** Two domains; "Écrire" holds an empty main skill. */
function tree(): SkillNode[] {
  return [
    {
      id: 'd1',
      title: 'Langage oral',
      depth: 0,
      color: '#C40000',
      icon: 'fa-solid fa-comment',
      skills: [
        { id: 'm1', title: 'Comprendre', depth: 1, skills: [skill('s1', 'Écouter une histoire', true), skill('s2', 'Répondre', true), skill('s3', 'Décrire')] },
        { id: 'm2', title: 'Échanger', depth: 1, skills: [skill('s4', 'Saluer'), skill('s5', 'Demander', true)] },
      ],
    },
    {
      id: 'd2',
      title: 'Écrire',
      depth: 0,
      color: '#00C400',
      icon: 'fa-solid fa-pen',
      skills: [
        { id: 'm3', title: 'Graphisme', depth: 1, skills: [skill('s6', 'Tracer des ronds'), skill('s7', 'ecrire son prénom')] },
        { id: 'm4', title: 'Vide', depth: 1, skills: [] },
      ],
    },
  ];
}

const counters = (nodes: StudentNode[]) =>
  Object.fromEntries(
    nodes.flatMap((d) => [[d.id, [d.validated, d.skillsCount]], ...(d.skills ?? []).map((m) => [m.id, [m.validated, m.skillsCount]])]),
  );

describe('counters and gauges', () => {
  test('main skills count their skills and validated skills, domains sum their main skills', () => {
    expect(counters(addCounters(tree()))).toEqual({
      d1: [3, 5],
      m1: [2, 3],
      m2: [1, 2],
      d2: [0, 2],
      m3: [0, 2],
      m4: [0, 0],
    });
  });

  test('a skill whose result holds "valid" as anything but true is not counted', () => {
    const nodes = tree();
    Object.assign(nodes[1].skills![0].skills![0], { valid: 'true' });
    expect(counters(addCounters(nodes)).m3).toEqual([0, 2]);
  });

  test.each([
    { name: 'a domain with validated skills, progression on', id: 'd1', on: true, shown: true },
    { name: 'a main skill with validated skills, progression on', id: 'm2', on: true, shown: true },
    { name: 'a domain with validated skills, progression off', id: 'd1', on: false, shown: false },
    { name: 'a domain with nothing validated', id: 'd2', on: true, shown: false },
    { name: 'a main skill with nothing validated', id: 'm3', on: true, shown: false },
    { name: 'a validated skill never', id: 's1', on: true, shown: false },
  ])('gauge: $name', ({ id, on, shown }) => {
    const nodes = addCounters(tree());
    expect(showsGauge(findNode(nodes, id)!, on)).toBe(shown);
  });
});

/** The shown tree as indented titles, for reading the expectations. */
const outline = (nodes: StudentNode[], depth = 0): string[] =>
  nodes.flatMap((n) => ['  '.repeat(depth) + n.title, ...outline(n.skills ?? [], depth + 1)]);

describe('filter', () => {
  test.each([
    { name: 'empty: the whole tree', filter: '', titles: outline(tree()) },
    {
      name: 'a skill keeps its main skill and domain, not its siblings',
      filter: 'répondre',
      titles: ['Langage oral', '  Comprendre', '    Répondre'],
    },
    {
      name: 'letter case is ignored, capital accented letters included',
      filter: 'éCOUTER',
      titles: ['Langage oral', '  Comprendre', '    Écouter une histoire'],
    },
    {
      name: 'accents are ignored: "ecrire" finds "Décrire" and "ecrire son prénom" (the domain "Écrire" keeps only its match)',
      filter: 'ecrire',
      titles: ['Langage oral', '  Comprendre', '    Décrire', 'Écrire', '  Graphisme', '    ecrire son prénom'],
    },
    {
      name: 'a matching main skill is shown without its unmatched skills',
      filter: 'graphisme',
      titles: ['Écrire', '  Graphisme'],
    },
    {
      name: 'an empty main skill that matches is shown',
      filter: 'vide',
      titles: ['Écrire', '  Vide'],
    },
    {
      name: 'matches in two domains keep both; "de" finds "Décrire" as well as "Demander"',
      filter: 'de',
      titles: ['Langage oral', '  Comprendre', '    Décrire', '  Échanger', '    Demander', 'Écrire', '  Graphisme', '    Tracer des ronds', '  Vide'],
    },
    { name: 'nothing matches', filter: 'zèbre', titles: [] },
  ])('$name', ({ filter, titles }) => {
    expect(outline(filterTree(addCounters(tree()), filter))).toEqual(titles);
  });

  test('the filtered tree leaves the loaded tree whole', () => {
    const nodes = addCounters(tree());
    filterTree(nodes, 'répondre');
    expect(outline(nodes)).toEqual(outline(tree()));
  });

  test.each([
    { filter: '', expands: false },
    { filter: 'a', expands: false },
    { filter: 'abc', expands: false },
    { filter: 'ééé', expands: false },
    { filter: 'abcd', expands: true },
    { filter: 'éééé', expands: true },
  ])('a filter of $filter.length characters opens the whole tree: $expands', ({ filter, expands }) => {
    expect(filterExpandsAll(filter)).toBe(expands);
  });

  test('opening the whole tree opens every domain and main skill that has children', () => {
    expect(parentIds(tree())).toEqual(['d1', 'm1', 'm2', 'd2', 'm3']);
  });
});

test('toggling an open node closes it, a closed one opens', () => {
  expect(toggled(['d1', 'm1'], 'd1')).toEqual(['m1']);
  expect(toggled(['m1'], 'd1')).toEqual(['m1', 'd1']);
});
