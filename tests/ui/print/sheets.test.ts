// @vitest-environment happy-dom
// The cover sheet's decorations and the signature table's columns.
import { mount } from '@vue/test-utils';
import { describe, expect, test } from 'vitest';
import { defaultSettings, type Settings } from '@ui/data/printContract';
import CoverSheet from '@print/CoverSheet.vue';
import SignaturesArray from '@print/SignaturesArray.vue';

const base = '/home/prof/Tamarel/';
const coverOf = (settings: Partial<Settings>, portrait: string | null = null) =>
  mount(CoverSheet, {
    props: {
      settings: { ...defaultSettings(), ...settings },
      student: { id: 'p', classroom: 'c', name: 'Léa', evaluation: '', portrait },
      classroom: { id: 'c', name: 'MS', startYear: 2023, archived: 0 },
      basePicturePath: base,
    },
  });

describe('the cover decorations', () => {
  test.each([
    { decoration: 'none', classes: ['full-page'], background: undefined },
    { decoration: 'frame', classes: ['full-page', 'frame'], background: undefined },
    { decoration: 'pict_classroom', classes: ['full-page', 'pict'], background: '/classroom.jpg' },
    { decoration: 'pict_pencils', classes: ['full-page', 'pict'], background: '/pencils.jpg' },
    { decoration: 'pict_papers', classes: ['full-page', 'pict'], background: '/papers.jpg' },
  ] as const)('$decoration', ({ decoration, classes, background }) => {
    const sheet = coverOf({ coverDecoration: decoration }).find('#cover-sheet');
    expect(sheet.classes().sort()).toEqual([...classes].sort());
    expect(sheet.findAll('img.cover-background').map((i) => i.attributes('src'))).toEqual(background ? [background] : []);
  });

  test('only the first line shown: the sheet holds it alone', () => {
    const items = defaultSettings().coverItems.map((item, i) => ({ ...item, show: i === 0 }));
    expect(coverOf({ coverItems: items }).findAll('.cover-line').map((l) => l.text())).toEqual(['Carnet de suivi des apprentissages']);
  });
});

describe("the pupil's portrait on the cover", () => {
  const portraitSources = (wrapper: ReturnType<typeof coverOf>) => wrapper.findAll('.cover-student-picture img').map((i) => i.attributes('src'));

  test('set: drawn in its place among the lines, from the data folder', () => {
    const wrapper = coverOf({ schoolPicture: 'pictures/ecole.png' }, 'pictures/lea.jpg');
    expect(portraitSources(wrapper)).toEqual(['asset://localhost/' + encodeURIComponent(base + 'pictures/lea.jpg')]);
    const order = wrapper.findAll('.cover-line').map((line) => line.classes().find((c) => c !== 'cover-line'));
    expect(order).toEqual(['cover-title', 'cover-school', 'cover-school-picture', 'cover-classroom', 'cover-student-picture', 'cover-student', 'cover-year']);
  });

  test.each([
    { name: 'no portrait', portrait: null, items: defaultSettings().coverItems },
    { name: 'an empty one', portrait: '', items: defaultSettings().coverItems },
    { name: 'a portrait the teacher hid', portrait: 'pictures/lea.jpg', items: defaultSettings().coverItems.map((i) => ({ ...i, show: i.item !== 'student_picture' })) },
  ])('$name: nothing drawn, no empty frame', ({ portrait, items }) => {
    const wrapper = coverOf({ coverItems: items }, portrait);
    expect(wrapper.findAll('.cover-student-picture')).toEqual([]);
    expect(wrapper.findAll('.cover-line')).toHaveLength(5);
  });
});

describe('the signature table', () => {
  const table = (settings: Partial<Settings>) => mount(SignaturesArray, { props: { settings: { ...defaultSettings(), ...settings }, basePicturePath: base } });

  test('three columns with their texts, the names after "NOM et signature : "', () => {
    const cells = table({ teacherName: 'Mme Durand', directionName: 'M. Leroy' }).findAll('td').map((c) => c.text());
    expect(cells).toEqual([
      "Visa de l'enseignant(e)NOM et signature : Mme Durand",
      'Visa du directeur/de la directriceNOM et signature : M. Leroy',
      'Visa des parents ou du responsable légalPris connaissance le : .... / .... / .......NOM et signature :',
    ]);
  });

  test.each([
    { name: 'no pictures, grey filter on: text only', settings: { signatureGrayFilter: true }, colour: 0, grey: 0 },
    { name: 'the teacher picture in its colours', settings: { signatureTeacher: 'pictures/t.png' }, colour: 1, grey: 0 },
    { name: 'both pictures in greyscale', settings: { signatureTeacher: 'pictures/t.png', signatureDirection: 'pictures/d.png', signatureGrayFilter: true }, colour: 0, grey: 2 },
  ])('$name', ({ settings, colour, grey }) => {
    const wrapper = table(settings);
    expect(wrapper.findAll('img.signature-picture')).toHaveLength(colour);
    expect(wrapper.findAll('svg.signature-picture feColorMatrix')).toHaveLength(grey);
    for (const img of wrapper.findAll('img.signature-picture')) expect(img.attributes('src')).toBe('asset://localhost/' + encodeURIComponent(base + 'pictures/t.png'));
  });
});
