// @vitest-environment happy-dom
// The four models as drawn: which elements an empty comment leaves, the
// icon set, the colour band of a card without a picture, and pictures through
// the local-file URL.
import { basename } from 'node:path';
import { mount } from '@vue/test-utils';
import { describe, expect, test } from 'vitest';
import type { Component } from 'vue';
import type { SkillNode } from '@ui/data/printContract';
import { setTransport } from '@ui/host/transport';
import { preparePrintedPictures } from '@print/pictureSrc';
import ArrayByDate from '@print/models/ArrayByDate.vue';
import ArrayByDomain from '@print/models/ArrayByDomain.vue';
import ListByDomain from '@print/models/ListByDomain.vue';
import TilesByDate from '@print/models/TilesByDate.vue';

const tree: SkillNode[] = [
  {
    id: 'd1',
    title: 'Langage',
    depth: 0,
    color: '#146EBE',
    icon: 'fa-solid fa-comment',
    skills: [
      {
        id: 'm1',
        title: 'Oral',
        depth: 1,
        skills: [
          { id: 's1', title: 'Parler fort', depth: 2, valid: true, obtainingMonth: 'Octobre', comment: '', picture: '' },
          { id: 's2', title: 'Chanter', depth: 2, valid: true, obtainingMonth: 'Octobre', comment: 'Avec entrain', picture: 'pictures/a b.jpg' },
        ],
      },
    ],
  },
  {
    id: 'd2',
    title: 'Explorer',
    depth: 0,
    color: '',
    icon: 'fa-solid fa-flask',
    skills: [{ id: 'm2', title: 'Vivant', depth: 1, skills: [{ id: 's3', title: 'Planter', depth: 2, valid: true, obtainingMonth: 'Mai', comment: '', picture: '', audio: 'sons/n.ogg' }] }],
  },
];

const props = { skills: tree, settings: { startPeriod: 'Septembre', endPeriod: 'Juin' }, basePicturePath: '/home/prof/Tamarel/' };
const draw = (model: Component) => mount(model, { props });

describe.each([
  { name: 'ListByDomain', model: ListByDomain, emptyComment: 'empty paragraph', comments: '.comment' },
  { name: 'ArrayByDate', model: ArrayByDate, emptyComment: 'empty paragraph', comments: '.comment' },
  { name: 'ArrayByDomain', model: ArrayByDomain, emptyComment: 'nothing', comments: '.comment' },
  { name: 'TilesByDate', model: TilesByDate, emptyComment: 'nothing', comments: '.comment' },
])('$name', ({ model, emptyComment, comments }) => {
  test(`an empty comment draws ${emptyComment}`, () => {
    const found = draw(model).findAll(comments).map((c) => c.text());
    expect(found).toEqual(emptyComment === 'nothing' ? ['Avec entrain'] : ['', 'Avec entrain', '']);
  });

  test('an icon outside the set draws no icon and leaves the rest; known icons are drawn in their colour', () => {
    const wrapper = draw(model);
    expect(wrapper.text()).toContain('Planter');
    // Only "fa-solid fa-comment" is known: one icon per result or domain of Langage, none for Explorer.
    const icons = wrapper.findAll('svg.domain-icon');
    expect(icons.length).toBeGreaterThan(0);
    for (const icon of icons) expect(icon.attributes('style')).toContain('color: #146EBE');
  });

  test('only the result with a sound note is marked, once, and "audio": "" marks nothing', () => {
    const marks = (skills: SkillNode[]) =>
      mount(model, { props: { ...props, skills } })
        .findAll('.audio-mark')
        .map((m) => m.element.closest('tr, li, .tile')?.textContent);
    const found = marks(tree);
    expect(found).toHaveLength(1);
    expect(found[0]).toContain('Planter');
    expect(found[0]).toContain('♪ note sonore');
    const withEmpty = structuredClone(tree);
    withEmpty[1].skills![0].skills![0].audio = '';
    expect(marks(withEmpty)).toEqual([]);
  });

  test('the picture comes through the local-file URL of its printed copy, and shows nothing before the copy is answered', async () => {
    setTransport({ invoke: () => Promise.reject(new Error('not yet')) });
    await preparePrintedPictures([]);
    expect(draw(model).findAll('img').map((i) => i.attributes('src') ?? '')).toEqual(['']);
    setTransport({ invoke: async (_cmd, argsJson) => `/tmp/tamarel-print-1/${basename(JSON.parse(argsJson).path as string)}` });
    await preparePrintedPictures(['/home/prof/Tamarel/pictures/a b.jpg']);
    expect(draw(model).findAll('img').map((i) => i.attributes('src'))).toEqual(['asset://localhost/' + encodeURIComponent('/tmp/tamarel-print-1/a b.jpg')]);
  });
});

test('TilesByDate: a card without a picture shows a band in its domain colour, light grey without one', () => {
  const bands = draw(TilesByDate).findAll('.tile-band');
  expect(bands.map((b) => b.attributes('style') ?? '')).toEqual(['background-color: #146EBE;', '']);
});

test('ArrayByDomain shows the month and the branch of each row; ArrayByDate does not repeat the month', () => {
  const byDomain = draw(ArrayByDomain);
  expect(byDomain.findAll('.month').map((m) => m.text())).toEqual(['Octobre', 'Octobre', 'Mai']);
  expect(byDomain.findAll('.skill-branch').map((m) => m.text())).toEqual(['Langage - Oral', 'Langage - Oral', 'Explorer - Vivant']);
  expect(draw(ArrayByDate).findAll('.month')).toEqual([]);
});
