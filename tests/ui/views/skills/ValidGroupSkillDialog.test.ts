// @vitest-environment happy-dom
// The group validation dialog on the real data layer: the pupil chooser,
// the result written one pupil after the other, and what it tells.
import { flushPromises } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { BusEvent, useEventBus } from '@ui/state/bus';
import ValidGroupSkillDialog from '@ui/views/skills/ValidGroupSkillDialog.vue';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { click, useViewsFixture, type, until, withText, type MountedView } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

const NAMES = ['Adam', 'Inès', 'Léa', 'Noé', 'Zoé'];

interface Classroom {
  id: string;
  /** Pupil ids by name. */
  pupils: Record<string, string>;
  parler: string;
}

async function classroom(): Promise<Classroom> {
  const id = await fx().database.createClassroom('Les Grands', 2026, SMALL_MODEL);
  const pupils: Record<string, string> = {};
  for (const name of NAMES) pupils[name] = await fx().database.createStudent(id, name);
  const [parler] = await fx().sql<{ id: string }>("SELECT id FROM classroom_skill WHERE title = 'Parler'");
  return { id, pupils, parler: parler.id };
}

async function open(c: Classroom): Promise<MountedView> {
  const view = await fx().mount(ValidGroupSkillDialog);
  await view.store.changeClassroom(c.id);
  useEventBus().emit(BusEvent.ValidGroupSkill);
  await until(() => expect(document.querySelector('.group-domain')).not.toBeNull());
  return view;
}

/** Opens the drop-down list of `selector` and picks the option that reads `label`. */
async function choose(selector: string, label: string) {
  click(`${selector} .q-field__control`);
  await until(() => withText('.q-menu .q-item', label));
  withText('.q-menu .q-item', label).click();
  await flushPromises();
}

async function chooseParler(): Promise<void> {
  await choose('.group-domain', 'Langage');
  await choose('.group-main-skill', 'Oral');
  expect(document.querySelector('.group-valid')).toBeNull();
  await choose('.group-skill', 'Parler');
}

const countLabel = () => document.querySelector('.toggle-students-choice')?.textContent?.replace('verified', '').trim();
const ticked = () =>
  [...document.querySelectorAll('.student-choice')]
    .filter((box) => box.getAttribute('aria-checked') === 'true')
    .map((box) => box.textContent?.trim());

/** Each pupil's stored result on Parler, by name. */
async function results(c: Classroom): Promise<Record<string, unknown>> {
  const rows = await fx().sql<{ student: string; data: string }>('SELECT student, data FROM student_skill WHERE id = ?1', [c.parler]);
  const names = Object.fromEntries(Object.entries(c.pupils).map(([name, id]) => [id, name]));
  return Object.fromEntries(rows.map((r) => [names[r.student], JSON.parse(r.data)]).sort());
}

describe('group validation', () => {
  test('by default every pupil gets the result, replacing what each had; "Valider" waits for a month', async () => {
    const c = await classroom();
    await fx().database.updateStudentSkillOptions(c.pupils.Léa, c.parler, {
      comment: 'Parle peu',
      obtainingMonth: 'Octobre',
      valid: false,
      picture: 'pictures/ancienne.jpg',
    });
    const view = await open(c);
    expect(countLabel()).toBe('5 élèves sélectionnés');
    await chooseParler();
    expect(document.querySelector('.group-valid')?.hasAttribute('disabled')).toBe(true);
    await choose('.result-month', 'Mars');
    expect(document.querySelector('.group-valid')?.hasAttribute('disabled')).toBe(false);

    click('.group-valid');
    await until(() => expect(view.notifications()).toContainEqual({ message: 'La compétence a été validée pour 5 élèves.', color: 'secondary' }));
    const expected = { comment: '', obtainingMonth: 'Mars', valid: true, skillId: c.parler, picture: '' };
    expect(await results(c)).toEqual(Object.fromEntries(NAMES.map((name) => [name, expected])));
    await until(() => expect(view.store.students.map((s) => s.valid)).toEqual([1, 1, 1, 1, 1]));
  });

  test('"Inverse" after choosing two of five validates the other three only, with the comment; one chosen reads "1 élèves."', async () => {
    const c = await classroom();
    const view = await open(c);
    click('.toggle-students-choice');
    await flushPromises();
    expect(ticked()).toEqual(NAMES);
    click('.choose-none');
    await flushPromises();
    expect(countLabel()).toBe('Aucun élève sélectionné');
    withText('.student-choice', 'Inès').click();
    await flushPromises();
    withText('.student-choice', 'Noé').click();
    await flushPromises();
    expect(countLabel()).toBe('2 élèves sélectionnés');
    click('.choose-inverse');
    await flushPromises();
    expect(ticked()).toEqual(['Adam', 'Léa', 'Zoé']);

    await chooseParler();
    await choose('.result-month', 'Avril');
    type('.result-comment', 'En groupe');
    click('.group-valid');
    await until(() => expect(view.notifications()).toContainEqual({ message: 'La compétence a été validée pour 3 élèves.', color: 'secondary' }));
    const stored = await results(c);
    for (const name of ['Adam', 'Léa', 'Zoé']) expect(stored[name], name).toMatchObject({ valid: true, comment: 'En groupe', obtainingMonth: 'Avril' });
    for (const name of ['Inès', 'Noé']) expect(stored[name], name).toMatchObject({ valid: false, comment: '', obtainingMonth: '' });

    useEventBus().emit(BusEvent.ValidGroupSkill);
    await until(() => expect(countLabel()).toBe('5 élèves sélectionnés'));
    click('.choose-none');
    await flushPromises();
    withText('.student-choice', 'Zoé').click();
    await flushPromises();
    expect(countLabel()).toBe('1 élève sélectionné');
    await chooseParler();
    await choose('.result-month', 'Mai');
    click('.group-valid');
    await until(() => expect(view.notifications()).toContainEqual({ message: 'La compétence a été validée pour 1 élèves.', color: 'secondary' }));
  });

  test('with nobody chosen "Valider" does nothing; the chooser shown again chooses everyone again', async () => {
    const c = await classroom();
    const view = await open(c);
    await chooseParler();
    await choose('.result-month', 'Mars');
    click('.toggle-students-choice');
    await flushPromises();
    click('.choose-none');
    await flushPromises();
    click('.group-valid');
    await fx().host.idle();
    await flushPromises();
    expect(document.querySelector('.valid-group-skill-dialog')).not.toBeNull();
    expect(view.notifications()).toEqual([]);
    expect(Object.values(await results(c)).every((r) => (r as { valid: boolean }).valid === false)).toBe(true);

    click('.toggle-students-choice');
    await flushPromises();
    expect(document.querySelector('.students-select-form')).toBeNull();
    click('.toggle-students-choice');
    await flushPromises();
    expect(ticked()).toEqual(NAMES);
    expect(countLabel()).toBe('5 élèves sélectionnés');
  });

  test('a failure for one pupil stops there: those before keep their result, those after are untouched', async () => {
    const c = await classroom();
    const view = await open(c);
    await fx().database.getConnector().execute(
      `CREATE TRIGGER refuse_lea BEFORE UPDATE ON student_skill WHEN NEW.student = '${c.pupils.Léa}' BEGIN SELECT RAISE(ABORT, 'refusé'); END`,
    );
    try {
      await chooseParler();
      await choose('.result-month', 'Juin');
      click('.group-valid');
      await until(() => expect(view.notifications().map((n) => n.message)).toContainEqual(expect.stringContaining('refusé')));
      await fx().host.idle();
      const stored = await results(c);
      expect(Object.fromEntries(NAMES.map((name) => [name, (stored[name] as { valid: boolean }).valid]))).toEqual({
        Adam: true,
        Inès: true,
        Léa: false,
        Noé: false,
        Zoé: false,
      });
      expect(view.notifications().filter((n) => n.color === 'secondary')).toEqual([]);
    } finally {
      await fx().database.getConnector().execute('DROP TRIGGER refuse_lea');
    }
  });
});
