import { describe, expect, test } from 'vitest';
import { SkillMapper, assembleSkillsTree } from '@ui/data/SkillMapper';
import type { ClassroomSkillRow, SkillsModel, StudentSkillRow } from '@ui/data/types';
import { gridModel } from './support';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const DEFAULT_RESULT_JSON = '{"comment":"","obtainingMonth":"","valid":false,"picture":""}';

describe('parseSkillsModel', () => {
  test('walks the model in pre-order with new ids and parent links', () => {
    const rows = SkillMapper.parseSkillsModel('class-1', gridModel(3, 2, 2));
    expect(rows).toHaveLength(21);
    expect(rows.map((r) => r[3]).slice(0, 8)).toEqual(['D0', 'D0M0', 'D0M0S0', 'D0M0S1', 'D0M1', 'D0M1S0', 'D0M1S1', 'D1']);
    const ids = rows.map((r) => r[0]);
    expect(new Set(ids).size).toBe(21);
    for (const id of ids) expect(id).toMatch(UUID);
    expect(ids).not.toContain('model-domain-0');
    for (const [, classroom] of rows) expect(classroom).toBe('class-1');
    const [domain, main, skill] = rows;
    expect(domain).toEqual([domain[0], 'class-1', null, 'D0', 0, '{"color":"#000000","icon":"fa-solid fa-0"}']);
    expect(main).toEqual([main[0], 'class-1', domain[0], 'D0M0', 1, null]);
    expect(skill).toEqual([skill[0], 'class-1', main[0], 'D0M0S0', 2, null]);
  });

  test('a domain without main skills and a main skill without skills give one row each', () => {
    const model: SkillsModel = {
      title: 'M',
      skills: [
        { title: 'A', color: '#1', icon: 'i', skills: [] },
        { title: 'B', color: '#2', icon: 'j', skills: [{ title: 'B1', skills: [] }, { title: 'B2', skills: [{ title: 'B2a' }] }] },
      ],
    };
    const rows = SkillMapper.parseSkillsModel('c', model);
    expect(rows.map((r) => [r[3], r[4]])).toEqual([
      ['A', 0],
      ['B', 0],
      ['B1', 1],
      ['B2', 1],
      ['B2a', 2],
    ]);
  });

  test('a model without domains gives no rows', () => {
    expect(SkillMapper.parseSkillsModel('c', { title: 'ignore', skills: [] })).toEqual([]);
  });
});

const classroomRow = (over: Partial<ClassroomSkillRow>): ClassroomSkillRow => ({
  id: 'n',
  classroom: 'c',
  parent: null,
  title: 'T',
  depth: 0,
  options: null,
  ...over,
});

const studentRow = (over: Partial<StudentSkillRow>): StudentSkillRow => ({
  id: 'n',
  student: 's',
  parent: null,
  title: 'T',
  depth: 0,
  data: null,
  position: 0,
  ...over,
});

describe('row conversions', () => {
  test.each([
    ['domain', { depth: 0, options: '{"color":"#C40000","icon":"fa-solid fa-comment"}' }, { id: 'n', title: 'T', depth: 0, color: '#C40000', icon: 'fa-solid fa-comment', skills: [] }],
    ['domain with NULL options', { depth: 0, options: null }, { id: 'n', title: 'T', depth: 0, color: '', icon: '', skills: [] }],
    ['main skill', { depth: 1, parent: 'd' }, { id: 'n', title: 'T', depth: 1, skills: [] }],
    ['skill', { depth: 2, parent: 'm' }, { id: 'n', depth: 2, title: 'T' }],
    ['deeper row', { depth: 3, parent: 'x' }, { id: 'n', depth: 3, title: 'T' }],
  ])('classroom %s', (_name, over, expected) => {
    expect(SkillMapper.classroomSkillToObject(classroomRow(over))).toStrictEqual(expected);
  });

  test.each([
    ['domain', { depth: 0, data: '{"color":"#C40000","icon":"fa-solid fa-comment"}' }, { id: 'n', title: 'T', depth: 0, color: '#C40000', icon: 'fa-solid fa-comment', skills: [] }],
    ['domain with NULL data', { depth: 0 }, { id: 'n', title: 'T', depth: 0, color: '', icon: '', skills: [] }],
    ['main skill', { depth: 1 }, { id: 'n', title: 'T', depth: 1, skills: [] }],
    ['skill with NULL data', { depth: 2 }, { id: 'n', title: 'T', depth: 2, comment: '', obtainingMonth: '', valid: false, picture: '' }],
    [
      'skill with a stored result',
      { depth: 2, data: '{"skillId":"k","comment":"Bravo","obtainingMonth":"Mars","valid":true,"picture":"pictures/a.png"}' },
      { id: 'n', title: 'T', depth: 2, skillId: 'k', comment: 'Bravo', obtainingMonth: 'Mars', valid: true, picture: 'pictures/a.png' },
    ],
    ['deeper row', { depth: 4, data: '{"comment":"","obtainingMonth":"","valid":false,"picture":""}' }, { id: 'n', title: 'T', depth: 2, comment: '', obtainingMonth: '', valid: false, picture: '' }],
  ])('pupil %s', (_name, over, expected) => {
    expect(SkillMapper.studentSkillToObject(studentRow(over))).toStrictEqual(expected);
  });

  test('stored JSON that does not parse fails the conversion', () => {
    expect(() => SkillMapper.studentSkillToObject(studentRow({ depth: 2, data: '{"valid":' }))).toThrow();
    expect(() => SkillMapper.classroomSkillToObject(classroomRow({ options: 'nope' }))).toThrow();
  });

  test('a new result puts skillId first', () => {
    expect(JSON.stringify(SkillMapper.createSkillResult('k'))).toBe('{"skillId":"k","comment":"","obtainingMonth":"","valid":false,"picture":""}');
    expect(SkillMapper.createSkillResult().skillId).toBe('');
  });

  const validResult = { comment: 'c', obtainingMonth: 'Mai', valid: true, picture: '' };
  test.each([
    ['skill under a main skill, no result', 1, undefined, DEFAULT_RESULT_JSON],
    ['main skill under a domain, no result', 0, undefined, null],
    ['explicit null', 1, null, null],
    ['given result under a main skill', 1, validResult, JSON.stringify(validResult)],
    ['given result under a domain', 0, validResult, JSON.stringify(validResult)],
  ])('data at creation: %s', (_name, depth, result, expected) => {
    expect(SkillMapper.getStudentSkillDataAtCreate(depth, result)).toBe(expected);
  });
});

describe('assembleSkillsTree', () => {
  test('nests rows under their parents in reading order and leaves orphans and deeper rows out', () => {
    const rows = [
      classroomRow({ id: 'd1', title: 'D1' }),
      classroomRow({ id: 'm1', parent: 'd1', depth: 1, title: 'M1' }),
      classroomRow({ id: 'orphan', parent: 'gone', depth: 2, title: 'Orphan' }),
      classroomRow({ id: 'd2', title: 'D2' }),
      classroomRow({ id: 's2', parent: 'm1', depth: 2, title: 'S2' }),
      classroomRow({ id: 's1', parent: 'm1', depth: 2, title: 'S1' }),
      classroomRow({ id: 'm2', parent: 'd1', depth: 1, title: 'M2' }),
      classroomRow({ id: 'deep', parent: 's1', depth: 3, title: 'Deep' }),
      // A damaged file: a main-skill row on the third level, with a child of its own.
      classroomRow({ id: 'm3', parent: 'm2', depth: 1, title: 'M3' }),
      classroomRow({ id: 'below', parent: 'm3', depth: 2, title: 'Below' }),
    ];
    const tree = assembleSkillsTree(rows, SkillMapper.classroomSkillToObject);
    const titles = (nodes: { title: string; skills?: unknown[] }[]): unknown =>
      nodes.map((n) => (n.skills ? [n.title, titles(n.skills as never)] : n.title));
    expect(titles(tree)).toEqual([
      ['D1', [['M1', ['S2', 'S1']], ['M2', [['M3', []]]]]],
      ['D2', []],
    ]);
    expect(JSON.stringify(tree)).not.toContain('Orphan');
    expect(JSON.stringify(tree)).not.toContain('Deep');
    expect(JSON.stringify(tree)).not.toContain('Below');
  });

  test('no rows give an empty tree', () => {
    expect(assembleSkillsTree([], SkillMapper.classroomSkillToObject)).toEqual([]);
  });
});
