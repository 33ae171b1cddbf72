// @vitest-environment happy-dom
// The print window's page: its start, what it draws from a "print-data",
// and every change of a control sent back whole with "save-settings".
import { flushPromises } from '@vue/test-utils';
import { QSelect } from 'quasar';
import { afterAll, afterEach, beforeAll, expect, test, vi } from 'vitest';
import { defaultSettings, type PrintData, type Settings } from '@ui/data/printContract';
import { fillSynthesis, SYNTHESIS_TITLE } from '@ui/data/synthesis';
import AppPrint from '@print/AppPrint.vue';
import { mountWithApp, startHost, type Host } from '../support/mount';

vi.mock('quasar', () => import('../support/quasarClient'));
// Cutting into pages needs a layout engine, which this page has not: the end-to-end suite sees the pages.
vi.mock('@print/pages', () => ({ layOutPages: vi.fn(async () => 1) }));

let host: Host;
beforeAll(() => {
  host = startHost();
});
afterAll(() => host.cmd.close());
afterEach(() => {
  document.body.innerHTML = '';
  host.events.emitted.length = 0;
});

function booklet(settings: Partial<Settings> = {}): PrintData {
  return {
    student: { id: 'p1', classroom: 'c1', name: 'Léa Martin', evaluation: '<p style="text-align: center"><b>Très</b> bien<img src="x" onerror="window.ran = true"></p>' },
    classroom: { id: 'c1', name: 'Moyenne section', startYear: 2023, archived: 0 },
    skills: [
      {
        id: 'd1',
        title: 'Langage',
        depth: 0,
        color: '#146EBE',
        icon: 'fa-solid fa-comment',
        skills: [{ id: 'm1', title: 'Oral', depth: 1, skills: [{ id: 's1', title: 'Parler fort', depth: 2, valid: true, obtainingMonth: 'Mars', comment: '', picture: '' }] }],
      },
      { id: 'd2', title: 'Agir', depth: 0, color: '#00A000', icon: '', skills: [] },
    ],
    settings: { ...defaultSettings(), ...settings },
    dataPath: '/home/prof/Tamarel',
  };
}

const saved = () => host.events.emitted.filter((e) => e.event === 'save-settings').map((e) => e.payload as Settings);

test('asks for the data once listening, shows only the controls with the defaults until it comes, then the booklet', async () => {
  const { wrapper } = await mountWithApp(AppPrint);
  await flushPromises();
  expect(host.events.listening('print-data')).toBe(true);
  expect(host.events.emitted.map((e) => e.event)).toEqual(['get-print-data']);
  expect(wrapper.find('#content').exists()).toBe(false);
  expect((wrapper.find('#show-cover-sheet').element as HTMLInputElement).checked).toBe(true);
  expect(wrapper.find('.select-print-model').text()).toContain('Liste par domaine');

  host.events.send('print-data', booklet());
  await flushPromises();
  expect(wrapper.find('#cover-sheet').text()).toContain('Carnet de suivi des apprentissages');
  expect(wrapper.find('#cover-sheet').classes()).toEqual(expect.arrayContaining(['full-page', 'frame']));
  expect(wrapper.find('#cover-sheet').text()).toContain('2023-2024');
  expect(wrapper.findAll('#legend-table tr').map((r) => r.text())).toEqual(['Langage', 'Agir']);
  expect(wrapper.find('.list-by-domain').text()).toContain('Parler fort');
  // The teacher's text keeps its formatting; its handler is left to the page's policy, never run here.
  expect(wrapper.find('#evaluation .evaluation-text').html()).toContain('<b>Très</b>');
  expect(wrapper.find('#signatures').text()).toContain("Visa de l'enseignant(e)");
  expect(saved()).toEqual([]);
});

test('the switches, the model and the period each send the whole record at once', async () => {
  const { wrapper } = await mountWithApp(AppPrint);
  await flushPromises();
  host.events.send('print-data', booklet({ schoolName: 'École des Lilas', startPeriod: 'Septembre', endPeriod: 'Janvier' }));
  await flushPromises();
  // The period kept from the previous pupil is in the title bar and on the cover from the start.
  expect(document.title).toBe('Carnet de Léa Martin – Septembre – Janvier 2023-2024');
  expect(wrapper.find('#cover-sheet .cover-year').text()).toBe('Septembre – Janvier 2023-2024');

  await wrapper.find('#show-cover-sheet').setValue(false);
  await flushPromises();
  expect(wrapper.find('#cover-sheet').exists()).toBe(false);
  expect(wrapper.find('h1.student-heading').text()).toBe('Léa Martin');
  await wrapper.find('#show-evaluation-sheet').setValue(false);
  await flushPromises();
  expect(wrapper.find('#evaluation-page').exists()).toBe(false);
  expect(wrapper.find('#signatures').exists()).toBe(false);

  // A start after the end moves the end up to it.
  const select = (name: string) => wrapper.findAllComponents(QSelect).find((s) => s.classes().includes(name))!;
  select('start-period').vm.$emit('update:modelValue', 'Mars');
  await flushPromises();
  expect(document.title).toBe('Carnet de Léa Martin – Mars 2023-2024');
  select('select-print-model').vm.$emit('update:modelValue', 'tiles-by-date');
  await flushPromises();
  expect(wrapper.find('.tiles-by-date').text()).toContain('Parler fort');

  expect(saved()).toHaveLength(4);
  expect(saved()[3]).toEqual({
    ...defaultSettings(),
    schoolName: 'École des Lilas',
    startPeriod: 'Mars',
    endPeriod: 'Mars',
    showCover: false,
    showEvaluation: false,
    printModel: 'tiles-by-date',
  });
});

test('a record lacking print keys is completed from the defaults; an unknown model draws the list', async () => {
  const { wrapper } = await mountWithApp(AppPrint);
  await flushPromises();
  const data = booklet({ printModel: 'mosaic' as Settings['printModel'] });
  const partial = { ...data.settings } as Partial<Settings>;
  delete partial.coverItems;
  delete partial.showLegend;
  host.events.send('print-data', { ...data, settings: partial });
  await flushPromises();
  expect(wrapper.find('#cover-sheet').text()).toContain('Moyenne section');
  expect(wrapper.find('#legend').exists()).toBe(true);
  expect(wrapper.find('.list-by-domain').exists()).toBe(true);
});

test("a class run's booklet is laid out once, said to be at work while it is made, and answered by name", async () => {
  const { layOutPages } = await import('@print/pages');
  await mountWithApp(AppPrint);
  await flushPromises();
  vi.mocked(layOutPages).mockClear();
  // The windows mounted by the tests above still listen: each answers the order as this one does.
  const windows = host.calls.filter((c) => c.cmd === 'listen' && c.args.event === 'print-booklet-to').length;
  host.events.send('print-booklet-to', { data: booklet(), folder: '/home/prof/Carnets', name: 'Carnet de suivi - Léa Martin - 2023-2024.pdf' });
  await vi.waitFor(() => expect(host.events.emitted.filter((e) => e.event === 'booklet-printed')).toHaveLength(windows));
  expect(layOutPages).toHaveBeenCalledTimes(windows);
  expect(host.calls.filter((c) => c.cmd === 'print_parts_begin').map((c) => [c.args.folder, c.args.name])).toEqual(
    Array(windows).fill(['/home/prof/Carnets', 'Carnet de suivi - Léa Martin - 2023-2024.pdf']),
  );
  const said = host.events.emitted.filter((e) => e.event.startsWith('booklet-'));
  expect(said[0]).toEqual({ event: 'booklet-at-work', payload: { name: 'Carnet de suivi - Léa Martin - 2023-2024.pdf' } });
  // The stand-in host prints nothing: the booklet is answered with the reason.
  expect(said.at(-1)?.event).toBe('booklet-printed');
  expect(said.at(-1)?.payload).toMatchObject({ name: 'Carnet de suivi - Léa Martin - 2023-2024.pdf', error: expect.any(String) });
});

test('the whole cycle: each earlier year under its heading with all its months and its assessment, then this year; a month goes back to one year', async () => {
  const { wrapper } = await mountWithApp(AppPrint);
  await flushPromises();
  const data = booklet({ startPeriod: 'Tout le cycle', endPeriod: 'Avril' });
  const year = (startYear: number, name: string, evaluation: string, skill: string, month: string) => ({
    classroom: { id: `c${startYear}`, name, startYear, archived: 1 },
    student: { id: `p${startYear}`, classroom: `c${startYear}`, name: 'Léa Martin', evaluation },
    skills: [
      {
        id: `d${startYear}`,
        title: 'Langage',
        depth: 0,
        color: '#146EBE',
        icon: '',
        skills: [{ id: `m${startYear}`, title: 'Oral', depth: 1, skills: [{ id: `s${startYear}`, title: skill, depth: 2, valid: true, obtainingMonth: month, comment: '', picture: '' }] }],
      },
    ],
  });
  host.events.send('print-data', {
    ...data,
    earlierYears: [year(2021, 'Toute petite section', '<p> </p>', 'Empiler des cubes', 'Juillet'), year(2022, 'Petite section', '<p>Une <b>belle</b> année.</p>', 'Chanter', 'Mai')],
  });
  await flushPromises();

  expect(wrapper.findAll('.year-heading').map((h) => h.text())).toEqual([
    'Année 2021-2022 – Toute petite section',
    'Année 2022-2023 – Petite section',
    'Année 2023-2024 – Moyenne section',
  ]);
  const years = wrapper.findAll('.cycle-year');
  // July is printed: an earlier year prints whole, whatever end month is kept.
  expect(years[0].find('.list-by-domain').text()).toContain('Empiler des cubes');
  expect(years[0].find('.year-assessment').exists()).toBe(false);
  expect(years[1].find('.list-by-domain').text()).toContain('Chanter');
  expect(years[1].find('.year-assessment .evaluation-text').html()).toContain('Une <b>belle</b> année.');
  expect(wrapper.find('#evaluation .evaluation-text').html()).toContain('<b>Très</b>');
  expect(wrapper.find('#cover-sheet .cover-year').text()).toBe('Tout le cycle 2021-2024');
  expect(document.title).toBe('Carnet de Léa Martin – Tout le cycle 2021-2024');

  const select = (name: string) => wrapper.findAllComponents(QSelect).find((s) => s.classes().includes(name))!;
  expect(select('start-period').props('options')).toEqual(['Tout le cycle', 'Septembre', 'Octobre', 'Novembre', 'Décembre', 'Janvier', 'Février', 'Mars', 'Avril', 'Mai', 'Juin', 'Juillet', 'Août']);
  expect(select('end-period').props('disable')).toBe(true);

  host.calls.length = 0;
  await wrapper.find('.print').trigger('click');
  await vi.waitFor(() => expect(host.calls.find((c) => c.cmd === 'print_parts_begin')?.args).toEqual({ title: 'Carnet de suivi – Léa – Tout le cycle 2021-2024', author: 'École maternelle' }));

  // Back to months: the end kept beside the cycle comes back, the earlier years go.
  select('start-period').vm.$emit('update:modelValue', 'Septembre');
  await flushPromises();
  expect(saved().at(-1)).toMatchObject({ startPeriod: 'Septembre', endPeriod: 'Avril' });
  expect(wrapper.findAll('.year-heading')).toEqual([]);
  expect(wrapper.find('.list-by-domain').text()).not.toContain('Chanter');
  expect(select('end-period').props('disable')).toBe(false);
  expect(document.title).toBe('Carnet de Léa Martin – Septembre – Avril 2023-2024');
});

test('a pupil’s summary shows instead of the booklet: its crosses where the levels are, only the buttons above', async () => {
  const { wrapper } = await mountWithApp(AppPrint);
  await flushPromises();
  const payload = booklet();
  const synthesis = fillSynthesis(
    { ...payload.student, synthesis: JSON.stringify({ levels: { 'using-numbers': 'on-the-way' }, texts: { world: 'Curieuse.' } }) },
    [],
    { schoolName: 'École des Lilas', teacherName: 'Mme Durand', directionName: '', signatureTeacher: '', signatureDirection: '' },
  );
  host.events.send('print-data', { ...payload, skills: [], synthesis });
  await flushPromises();

  expect(wrapper.find('#cover-sheet').exists()).toBe(false);
  expect(wrapper.find('.select-print-model').exists()).toBe(false);
  expect(wrapper.find('#print-controls .print').exists()).toBe(true);
  expect(document.title).toBe('Synthèse de fin de maternelle – Léa Martin – 2023-2024');
  const sheet = wrapper.find('.synthesis-sheet');
  expect(sheet.find('.synthesis-title').text()).toBe(SYNTHESIS_TITLE);
  expect(sheet.findAll('.synthesis-domain')).toHaveLength(5);
  // Nothing validated and nothing linked in an empty tree: the teacher's one choice is the only cross.
  const crosses = sheet.findAll('.synthesis-cross').map((cross) => [cross.element.closest('tr')!.getAttribute('data-row'), cross.element.closest('td')!.getAttribute('data-level')]);
  expect(crosses).toEqual([['using-numbers', 'on-the-way']]);
  expect(sheet.find('.synthesis-domain[data-domain="world"] .synthesis-strengths').text()).toBe('Curieuse.');
  expect(sheet.find('.synthesis-signature-teacher').text()).toContain('Mme Durand');
});
