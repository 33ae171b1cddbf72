// @vitest-environment happy-dom
// The class grid on the real data layer: what it shows of a class, a click
// that validates with its undo, a click that opens the result, the keyboard,
// "Qui ne l'a pas encore ?" handing its pupils to the group validation, and
// the size of what a 30 × 200 grid draws.
import { flushPromises } from '@vue/test-utils';
import { Notify } from 'quasar';
import { describe, expect, test, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import type { SkillsModel } from '@ui/data/types';
import ClassGrid from '@ui/views/classroom/ClassGrid.vue';
import ValidGroupSkillDialog from '@ui/views/skills/ValidGroupSkillDialog.vue';
import { click, until, withText, type MountedView, useViewsFixture } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

const MODEL: SkillsModel = {
  title: 'Grille',
  skills: [
    {
      title: 'Langage',
      color: '#C40000',
      icon: 'fa-solid fa-comment',
      skills: [
        { title: 'Oral', skills: [{ title: 'Parler' }, { title: 'Écouter' }] },
        { title: 'Vide', skills: [] },
        { title: 'Écrit', skills: [{ title: 'Lire' }] },
      ],
    },
    { title: 'Nombres', color: '#00A000', icon: 'fa-solid fa-calculator', skills: [{ title: 'Compter', skills: [{ title: 'Jusqu’à 10' }] }] },
  ],
};
const NAMES = ['Zoé', 'Éloïse', 'Adam', 'louise', 'Léa'];
const IN_ORDER = ['Adam', 'Éloïse', 'Léa', 'louise', 'Zoé'];

interface Classroom {
  id: string;
  pupils: Record<string, string>;
  skills: Record<string, string>;
}

async function classroom(model = MODEL, names = NAMES): Promise<Classroom> {
  const id = await fx().database.createClassroom('Les Grands', 2026, model);
  const pupils: Record<string, string> = {};
  for (const name of names) pupils[name] = await fx().database.createStudent(id, name);
  const rows = await fx().sql<{ id: string; title: string }>('SELECT id, title FROM classroom_skill WHERE classroom = ?1 AND depth = 2', [id]);
  return { id, pupils, skills: Object.fromEntries(rows.map((r) => [r.title, r.id])) };
}

const record = (c: Classroom, pupil: string, skill: string, result: { comment?: string; obtainingMonth: string; valid: boolean; picture?: string }) =>
  fx().database.updateStudentSkillOptions(c.pupils[pupil], c.skills[skill], { comment: '', picture: '', ...result });

// The grid with the group validation beside it, as the classroom page holds them.
async function open(c: Classroom): Promise<MountedView> {
  const Page = defineComponent(() => () => h('div', [h(ClassGrid, { classroomId: c.id }), h(ValidGroupSkillDialog)]));
  const view = await fx().mount(Page);
  await view.store.changeClassroom(c.id);
  await until(() => expect(document.querySelectorAll('.grid-row')).toHaveLength(Object.keys(c.pupils).length));
  return view;
}

const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent?.trim());
/** The cells' texts, row by row. */
const cells = () => [...document.querySelectorAll('.grid-row')].map((row) => [...row.querySelectorAll('.grid-cell')].map((td) => td.textContent?.trim()));
const cell = (row: number, column: number) => document.querySelector<HTMLElement>(`td[data-row="${row}"][data-column="${column}"]`)!;
const counts = () => texts('.grid-skill-count');
const stored = async (c: Classroom, pupil: string, skill: string) =>
  (await fx().sql<{ data: string }>('SELECT data FROM student_skill WHERE student = ?1 AND id = ?2', [c.pupils[pupil], c.skills[skill]]))[0].data;

function key(name: string): void {
  document.querySelector('.class-grid-scroll')!.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
}

/** Presses "Annuler" in the notification that reads `message`. */
function undo(message: string): void {
  const call = vi.mocked(Notify.create).mock.calls.find(([options]) => (options as { message?: string }).message === message);
  const action = (call?.[0] as { actions?: { label: string; handler: () => void }[] } | undefined)?.actions?.find((a) => a.label === 'Annuler');
  if (!action) throw new Error(`no "Annuler" in the notification ${message}`);
  action.handler();
}

async function chooseDomain(title: string): Promise<void> {
  click('.grid-domain .q-field__control');
  await until(() => withText('.q-menu .q-item', title));
  withText('.q-menu .q-item', title).click();
  await flushPromises();
}

describe('the grid shows', () => {
  test('pupils in French order, the domain’s skills under their main skills, months, marks and counts', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-11-10T10:00:00'));
    const c = await classroom();
    await record(c, 'Léa', 'Parler', { obtainingMonth: 'Octobre', valid: true, comment: 'Très à l’aise' });
    await record(c, 'Zoé', 'Parler', { obtainingMonth: 'Janvier', valid: true });
    await record(c, 'Adam', 'Lire', { obtainingMonth: '', valid: true, picture: 'pictures/lire.jpg' });
    await record(c, 'Adam', 'Écouter', { obtainingMonth: 'Mars', valid: false, comment: 'Presque' });
    await fx().database.deleteSkillFromStudent(c.pupils.louise, c.skills.Lire);
    await open(c);

    expect(texts('.grid-pupil-name')).toEqual(IN_ORDER);
    expect(texts('.grid-group')).toEqual(['Oral', 'Écrit']);
    expect(texts('.grid-skill-title')).toEqual(['Parler', 'Écouter', 'Lire']);
    expect(cells()).toEqual([
      ['', '', '✓'],
      ['', '', ''],
      ['oct.', '', ''],
      ['', '', ''],
      ['janv.', '', ''],
    ]);
    expect(counts()).toEqual(['2/5', '0/5', '1/4']);
    expect(texts('.grid-pupil-count')).toEqual(['1/3', '0/3', '1/3', '0/2', '1/3']);
    // Marks on Adam's picture and comment and on Léa's comment; louise has no Lire.
    const marked = [...document.querySelectorAll('.grid-marked')].map((td) => [Number((td as HTMLElement).dataset.row), Number((td as HTMLElement).dataset.column)]);
    expect(marked).toEqual([
      [0, 1],
      [0, 2],
      [2, 0],
    ]);
    expect(cell(3, 2).classList.contains('grid-absent')).toBe(true);
    expect(document.querySelector('.grid-month')?.textContent).toContain('Novembre');

    await chooseDomain('Nombres');
    expect(texts('.grid-skill-title')).toEqual(['Jusqu’à 10']);
    expect(counts()).toEqual(['0/5']);
  });
});

describe('a click', () => {
  test('on an empty cell validates it in the chosen month, shown and counted at once; "Annuler" puts it back', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2027-02-03T10:00:00'));
    const c = await classroom();
    await record(c, 'Éloïse', 'Écouter', { obtainingMonth: '', valid: false, comment: 'Timide' });
    const before = await stored(c, 'Éloïse', 'Écouter');
    const view = await open(c);

    cell(1, 1).click();
    await until(() => expect(counts()).toEqual(['0/5', '1/5', '0/5']));
    expect(cell(1, 1).textContent?.trim()).toBe('févr.');
    const message = 'Éloïse : compétence validée en Février';
    await until(() => expect(view.notifications()).toContainEqual({ message, color: 'secondary' }));
    expect(JSON.parse(await stored(c, 'Éloïse', 'Écouter'))).toEqual({
      skillId: c.skills.Écouter,
      comment: 'Timide',
      obtainingMonth: 'Février',
      valid: true,
      picture: '',
    });
    await until(() => expect(view.store.students.find((s) => s.name === 'Éloïse')?.valid).toBe(1));

    undo(message);
    await until(() => expect(view.notifications()).toContainEqual({ message: 'Validation annulée', color: 'secondary' }));
    expect(await stored(c, 'Éloïse', 'Écouter')).toBe(before);
    await until(() => expect(counts()).toEqual(['0/5', '0/5', '0/5']));
    expect(cell(1, 1).textContent?.trim()).toBe('');
  });

  test('on a validated cell opens its result over the grid and changes nothing; a hatched cell does nothing', async () => {
    const c = await classroom();
    await record(c, 'Léa', 'Lire', { obtainingMonth: 'Mai', valid: true, comment: 'Lit son prénom' });
    await fx().database.deleteSkillFromStudent(c.pupils.Zoé, c.skills.Lire);
    const before = await fx().sql('SELECT * FROM student_skill ORDER BY position');
    const view = await open(c);

    cell(4, 2).click();
    await fx().host.idle();
    expect(document.querySelector('.grid-card-dialog')).toBeNull();
    cell(2, 2).click();
    await until(() => expect(document.querySelector('.skill-form-title')?.textContent).toBe('Lire'));
    expect(document.querySelector('.grid-card-dialog .dialog-header')?.textContent).toContain('Léa');
    expect(document.querySelector<HTMLTextAreaElement>('.grid-card-dialog .result-comment textarea')?.value).toBe('Lit son prénom');
    expect(document.querySelector('.grid-status')?.textContent).toContain('Léa · Lire');
    await fx().host.idle();
    expect(await fx().sql('SELECT * FROM student_skill ORDER BY position')).toEqual(before);
    expect(view.notifications()).toEqual([]);

    // "Annuler la validation" on the card empties the cell.
    click('.grid-card-dialog .skill-cancel');
    await until(() => expect(cell(2, 2).textContent?.trim()).toBe(''));
    await until(async () => expect(JSON.parse(await stored(c, 'Léa', 'Lire'))).toMatchObject({ valid: false, comment: 'Lit son prénom' }));
    click('.grid-card-dialog .dialog-close');
    await until(() => expect(document.querySelector('.grid-card-dialog')).toBeNull());
  });
});

test('keyboard: arrows move, Space validates and unvalidates (asking first over a comment), Enter opens the result', async () => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-09-20T10:00:00'));
  const c = await classroom();
  await record(c, 'Adam', 'Écouter', { obtainingMonth: 'Octobre', valid: true, comment: 'Attentif' });
  const view = await open(c);
  const activeAt = () => {
    const td = document.querySelector<HTMLElement>('.grid-active');
    return td ? [Number(td.dataset.row), Number(td.dataset.column)] : null;
  };

  key('ArrowDown');
  await flushPromises();
  expect(activeAt()).toEqual([1, 0]);
  key('ArrowUp');
  key('ArrowRight');
  key('ArrowRight');
  key('ArrowRight');
  await flushPromises();
  expect(activeAt()).toEqual([0, 2]);
  key('ArrowLeft');
  await flushPromises();
  expect(activeAt()).toEqual([0, 1]);

  // Adam's Écouter holds a comment: Space asks; "Annuler" keeps it, "Retirer" takes the validation off.
  key(' ');
  await until(() => expect(document.querySelector('.confirm-content')?.textContent).toBe('Retirer la validation de Adam ? Son commentaire et sa photo sont gardés.'));
  click('.confirm-cancel');
  await flushPromises();
  expect(JSON.parse(await stored(c, 'Adam', 'Écouter')).valid).toBe(true);
  key(' ');
  await until(() => expect(document.querySelector('.confirm-valid')).not.toBeNull());
  click('.confirm-valid');
  await until(() => expect(view.notifications()).toContainEqual({ message: 'Adam : validation retirée', color: 'secondary' }));
  expect(JSON.parse(await stored(c, 'Adam', 'Écouter'))).toMatchObject({ valid: false, obtainingMonth: 'Octobre', comment: 'Attentif' });
  expect(cell(0, 1).textContent?.trim()).toBe('');

  // An empty cell: Space validates in September, a second Space takes it off without asking.
  key('ArrowDown');
  key(' ');
  await until(() => expect(cell(1, 1).textContent?.trim()).toBe('sept.'));
  await until(async () => expect(JSON.parse(await stored(c, 'Éloïse', 'Écouter'))).toMatchObject({ valid: true, obtainingMonth: 'Septembre' }));
  key(' ');
  await until(() => expect(view.notifications()).toContainEqual({ message: 'Éloïse : validation retirée', color: 'secondary' }));
  expect(document.querySelector('.confirm-content')).toBeNull();
  expect(JSON.parse(await stored(c, 'Éloïse', 'Écouter')).valid).toBe(false);

  key('Enter');
  await until(() => expect(document.querySelector('.grid-card-dialog .dialog-header')?.textContent).toContain('Éloïse'));
  await until(() => expect(document.querySelector('.skill-form-title')?.textContent).toBe('Écouter'));
});

test('"Qui ne l’a pas encore ?" on a chosen column lists the pupils without it; "Valider pour la sélection" opens the group validation with exactly them', async () => {
  const c = await classroom();
  await record(c, 'Léa', 'Parler', { obtainingMonth: 'Octobre', valid: true });
  await record(c, 'Adam', 'Parler', { obtainingMonth: 'Mars', valid: false });
  await open(c);
  expect(document.querySelector<HTMLButtonElement>('.grid-missing')?.disabled).toBe(true);

  withText('.grid-skill-title', 'Parler').click();
  await flushPromises();
  click('.grid-missing');
  await flushPromises();
  expect(document.querySelector('.grid-missing-skill')?.textContent).toBe('Parler');
  expect(document.querySelector('.grid-missing-count')?.textContent?.trim()).toBe('4 élèves');
  expect(texts('.grid-missing-pupil')).toEqual(['Adam', 'Éloïse', 'louise', 'Zoé']);

  click('.grid-valid-selection');
  await until(() => expect(document.querySelector('.group-skill')?.textContent).toContain('Parler'));
  await until(() =>
    expect(
      [...document.querySelectorAll('.student-choice')]
        .filter((box) => box.getAttribute('aria-checked') === 'true')
        .map((box) => box.querySelector('.student-choice-name')?.textContent?.trim())
        .sort(),
    ).toEqual(['Adam', 'Éloïse', 'louise', 'Zoé'].sort()),
  );
  click('.group-valid');
  await until(() => expect(document.querySelector('.grid-missing-none')?.textContent).toBe('Tous les élèves ont cette compétence.'));
  expect(counts()[0]).toBe('5/5');
  key('Escape');
  await flushPromises();
  expect(document.querySelector('.grid-missing-panel')).toBeNull();
});

test('a class of 30 over a domain of 200 skills is drawn as plain cells, one read for the whole grid', async () => {
  const mains = Array.from({ length: 10 }, (_, m) => ({ title: `Thème ${m}`, skills: Array.from({ length: 20 }, (_, s) => ({ title: `Compétence ${m}.${s}` })) }));
  const big: SkillsModel = { title: 'Grande', skills: [{ title: 'Tout', skills: mains }] };
  const names = Array.from({ length: 30 }, (_, i) => `Élève ${String(i + 1).padStart(2, '0')}`);
  const c = await classroom(big, names);
  const view = await open(c);
  await fx().host.idle();
  expect(document.querySelectorAll('.grid-cell')).toHaveLength(6000);
  // A change of the pupils' list reads the grid again: the list, then the grid's columns and cells.
  const before = fx().host.calls.length;
  await view.store.updateStudents();
  await fx().host.idle();
  expect(fx().host.calls.slice(before).filter((call) => call.cmd.endsWith('|select'))).toHaveLength(3);
  expect(document.querySelectorAll('.class-grid-table [class*="q-"]')).toHaveLength(0);
});

test('another class shows its own pupils, with no cell, column or list left over from the first', async () => {
  const first = await classroom();
  const second = await classroom(MODEL, ['Inès', 'Hugo']);
  const view = await fx().mount(ClassGrid, { classroomId: first.id });
  await view.store.changeClassroom(first.id);
  await until(() => expect(document.querySelectorAll('.grid-row')).toHaveLength(5));
  withText('.grid-skill-title', 'Lire').click();
  await flushPromises();
  click('.grid-missing');
  await flushPromises();
  expect(document.querySelector('.grid-missing-panel')).not.toBeNull();

  await view.wrapper.setProps({ classroomId: second.id });
  await view.store.changeClassroom(second.id);
  await until(() => expect(texts('.grid-pupil-name')).toEqual(['Hugo', 'Inès']));
  expect(document.querySelector('.grid-missing-panel')).toBeNull();
  expect(document.querySelector('.grid-active')).toBeNull();
  expect(document.querySelector<HTMLButtonElement>('.grid-missing')?.disabled).toBe(true);
});
