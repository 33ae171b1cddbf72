// @vitest-environment happy-dom
// The group validation dialog on the real data layer: the pupil chooser and
// who already has the skill, the result written for the whole group at once
// keeping former comments and pictures, and the undo of the notification.
import { flushPromises } from '@vue/test-utils';
import { Notify } from 'quasar';
import { describe, expect, test, vi } from 'vitest';
import { BusEvent, useEventBus } from '@ui/state/bus';
import ValidGroupSkillDialog from '@ui/views/skills/ValidGroupSkillDialog.vue';
import { presetGroupValidation } from '@ui/views/skills/skillDialogs';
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

/** Presses "Annuler" in the notification that reads `message`. */
function undo(message: string): void {
  const call = vi.mocked(Notify.create).mock.calls.find(([options]) => (options as { message?: string }).message === message);
  const actions = (call?.[0] as { actions?: { label: string; handler: () => void }[] } | undefined)?.actions ?? [];
  const action = actions.find((a) => a.label === 'Annuler');
  if (!action) throw new Error(`no "Annuler" in the notification ${message}`);
  action.handler();
}

const countLabel = () => document.querySelector('.toggle-students-choice')?.textContent?.replace('verified', '').trim();
const ticked = () =>
  [...document.querySelectorAll('.student-choice')]
    .filter((box) => box.getAttribute('aria-checked') === 'true')
    .map((box) => box.querySelector('.student-choice-name')?.textContent?.trim());

/** Each pupil's stored result on Parler, by name. */
async function results(c: Classroom): Promise<Record<string, unknown>> {
  const rows = await fx().sql<{ student: string; data: string }>('SELECT student, data FROM student_skill WHERE id = ?1', [c.parler]);
  const names = Object.fromEntries(Object.entries(c.pupils).map(([name, id]) => [id, name]));
  return Object.fromEntries(rows.map((r) => [names[r.student], JSON.parse(r.data)]).sort());
}

/** Each pupil's stored text on Parler, by name, as the rows hold it. */
async function texts(c: Classroom): Promise<Record<string, string | null>> {
  const rows = await fx().sql<{ student: string; data: string | null }>('SELECT student, data FROM student_skill WHERE id = ?1', [c.parler]);
  const names = Object.fromEntries(Object.entries(c.pupils).map(([name, id]) => [id, name]));
  return Object.fromEntries(rows.map((r) => [names[r.student], r.data]));
}

describe('group validation', () => {
  test('by default every pupil without the skill gets the result, keeping a former comment and picture; "Valider" waits for a month', async () => {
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
    expect(await results(c)).toEqual({
      ...Object.fromEntries(NAMES.map((name) => [name, expected])),
      Léa: { ...expected, comment: 'Parle peu', picture: 'pictures/ancienne.jpg' },
    });
    await until(() => expect(view.store.students.map((s) => s.valid)).toEqual([1, 1, 1, 1, 1]));
  });

  test('a pupil who has the skill is shown with its month and left out; chosen anyway, "Annuler" puts every text back', async () => {
    const c = await classroom();
    const october = '{"comment":"Photo du puzzle","obtainingMonth":"Octobre","valid":true,"picture":"pictures/puzzle.jpg"}';
    await fx().database.getConnector().execute('UPDATE student_skill SET data = ?1 WHERE student = ?2 AND id = ?3', [
      october,
      c.pupils.Noé,
      c.parler,
    ]);
    await fx().database.getConnector().execute('UPDATE student_skill SET data = NULL WHERE student = ?1 AND id = ?2', [c.pupils.Adam, c.parler]);
    const before = await texts(c);
    const view = await open(c);
    await chooseParler();
    await until(() => expect(countLabel()).toBe('4 élèves sélectionnés'));
    expect(document.querySelector('.already-count')?.textContent).toBe('1 élève a déjà cette compétence validée');
    click('.toggle-students-choice');
    await flushPromises();
    expect(ticked()).toEqual(['Adam', 'Inès', 'Léa', 'Zoé']);
    expect(withText('.student-choice .already-validated', 'déjà validée en Octobre').closest('.student-choice')?.textContent).toContain('Noé');

    click('.choose-all');
    await flushPromises();
    await choose('.result-month', 'Février');
    click('.group-valid');
    const message = 'La compétence a été validée pour 5 élèves.';
    await until(() => expect(view.notifications()).toContainEqual({ message, color: 'secondary' }));
    expect((await results(c)).Noé).toEqual({
      skillId: c.parler,
      comment: 'Photo du puzzle',
      obtainingMonth: 'Février',
      valid: true,
      picture: 'pictures/puzzle.jpg',
    });
    undo(message);
    await until(() => expect(view.notifications()).toContainEqual({ message: 'Validation de groupe annulée', color: 'secondary' }));
    expect(await texts(c)).toEqual(before);
    await until(() => expect(view.store.students.map((s) => s.valid)).toEqual([0, 0, 0, 1, 0]));
  });

  test('"Inverse" after choosing two of five validates the other three only, with the comment; one chosen reads "1 élève."', async () => {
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
    withText('.student-choice', 'Inès').click();
    await flushPromises();
    expect(countLabel()).toBe('1 élève sélectionné');
    await chooseParler();
    await choose('.result-month', 'Mai');
    click('.group-valid');
    await until(() => expect(view.notifications()).toContainEqual({ message: 'La compétence a été validée pour 1 élève.', color: 'secondary' }));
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

  test('a failure for one pupil changes nobody: the group is written all or nothing', async () => {
    const c = await classroom();
    const view = await open(c);
    const before = await texts(c);
    await fx().database.getConnector().execute(
      `CREATE TRIGGER refuse_lea BEFORE UPDATE ON student_skill WHEN NEW.student = '${c.pupils.Léa}' BEGIN SELECT RAISE(ABORT, 'refusé'); END`,
    );
    try {
      await chooseParler();
      await choose('.result-month', 'Juin');
      click('.group-valid');
      await until(() => expect(view.notifications().map((n) => n.message)).toContainEqual(expect.stringContaining('refusé')));
      await fx().host.idle();
      expect(await texts(c)).toEqual(before);
      expect(view.notifications().filter((n) => n.color === 'secondary')).toEqual([]);
    } finally {
      await fx().database.getConnector().execute('DROP TRIGGER refuse_lea');
    }
  });
});

describe('opened with a preset', () => {
  test('the skill and month are chosen and exactly the preset pupils ticked; only they are validated; the next opening is plain', async () => {
    const c = await classroom();
    await fx().database.updateStudentSkillOptions(c.pupils.Léa, c.parler, { comment: '', obtainingMonth: 'Octobre', valid: true, picture: '' });
    const view = await fx().mount(ValidGroupSkillDialog);
    await view.store.changeClassroom(c.id);
    // Given out of class order: the chooser shows them in it.
    presetGroupValidation({ skillId: c.parler, students: [c.pupils.Noé, c.pupils.Inès], month: 'Mars' });
    useEventBus().emit(BusEvent.ValidGroupSkill);
    await until(() => expect(document.querySelector('.group-skill')?.textContent).toContain('Parler'));
    await until(() => expect(document.querySelector('.already-count')?.textContent).toBe('1 élève a déjà cette compétence validée'));
    expect(ticked()).toEqual(['Inès', 'Noé']);
    expect(countLabel()).toBe('2 élèves sélectionnés');
    expect(document.querySelector('.group-domain')?.textContent).toContain('Langage');

    click('.group-valid');
    await until(() => expect(view.notifications()).toContainEqual({ message: 'La compétence a été validée pour 2 élèves.', color: 'secondary' }));
    const stored = await results(c);
    for (const name of ['Inès', 'Noé']) expect(stored[name], name).toMatchObject({ valid: true, obtainingMonth: 'Mars' });
    for (const name of ['Adam', 'Zoé']) expect(stored[name], name).toMatchObject({ valid: false });
    expect(stored.Léa).toMatchObject({ valid: true, obtainingMonth: 'Octobre' });

    useEventBus().emit(BusEvent.ValidGroupSkill);
    await until(() => expect(countLabel()).toBe('5 élèves sélectionnés'));
    expect(document.querySelector('.group-main-skill')).toBeNull();
  });
});
