// @vitest-environment happy-dom
// The quick skill dialog on the real data layer, in classroom mode and in
// pupil mode: what it offers, what it writes, what it tells.
import { flushPromises } from '@vue/test-utils';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { BusEvent, useEventBus } from '@ui/state/bus';
import { currentSchoolMonth, forgetMonth } from '@ui/state/resultMonth';
import QuickAddSkillDialog from '@ui/views/skills/QuickAddSkillDialog.vue';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { click, useViewsFixture, pageText, type, until, withText, type MountedView } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

interface Classroom {
  id: string;
  pupils: string[];
  oral: string;
}

async function classroom(): Promise<Classroom> {
  const id = await fx().database.createClassroom('Les Grands', 2026, SMALL_MODEL);
  const pupils = [];
  for (const name of ['Adam', 'Léa', 'Zoé']) pupils.push(await fx().database.createStudent(id, name));
  const [oral] = await fx().sql<{ id: string }>("SELECT id FROM classroom_skill WHERE title = 'Oral'");
  return { id, pupils, oral: oral.id };
}

/** The dialog on its page, opened the way the page's button opens it; the bus events it sends are recorded. */
async function open(c: Classroom, studentId?: string): Promise<{ view: MountedView; heard: string[] }> {
  const view = await fx().mount(QuickAddSkillDialog, studentId ? { studentId } : {});
  await view.store.changeClassroom(c.id);
  const heard: string[] = [];
  const bus = useEventBus();
  for (const event of [BusEvent.SkillAdded, BusEvent.StudentSkillAdded]) {
    const handler = () => heard.push(event);
    bus.on(event, handler);
    listening.push(() => bus.off(event, handler));
  }
  bus.emit(BusEvent.AddQuickSkill);
  await until(() => expect(document.querySelector('.quick-domain')).not.toBeNull());
  return { view, heard };
}
const listening: (() => void)[] = [];
afterEach(() => listening.splice(0).forEach((off) => off()));
// Each test is a new session: no month chosen yet.
afterEach(forgetMonth);

/** Opens the drop-down list of `selector` and picks the option that reads `label`. */
async function choose(selector: string, label: string) {
  click(`${selector} .q-field__control`);
  await until(() => withText('.q-menu .q-item', label));
  withText('.q-menu .q-item', label).click();
  await flushPromises();
}

const addButton = () => document.querySelector<HTMLButtonElement>('.quick-add');
const nameField = () => document.querySelector<HTMLInputElement>('.quick-skill-name input')!;

async function chooseMainSkill(): Promise<void> {
  await choose('.quick-domain', 'Langage');
  expect(addButton()).toBeNull();
  await choose('.quick-main-skill', 'Oral');
  // The name is focused with its text selected, so that typing replaces it.
  await until(() => expect(document.activeElement).toBe(nameField()));
  expect([nameField().value, nameField().selectionStart, nameField().selectionEnd]).toEqual(['Compétence', 0, 10]);
}

const data = (title: string) =>
  fx().sql<{ student: string; data: string }>('SELECT student, data FROM student_skill WHERE title = ?1 ORDER BY student', [title]);

describe('classroom mode', () => {
  test('validated at once in "Mars": every pupil gets the skill with that result; told, counted and announced', async () => {
    const c = await classroom();
    const { view, heard } = await open(c);
    expect(pageText()).toContain('Si la compétence existe déjà, il faut utiliser le bouton « Valider une compétence de groupe ».');
    await chooseMainSkill();
    type('.quick-skill-name', 'Chanter');
    click('.quick-valid-now');
    await flushPromises();
    // The running school month is offered, so "Ajouter" is never held back.
    expect(document.querySelector('.result-month')?.textContent).toContain(currentSchoolMonth());
    expect(addButton()?.hasAttribute('disabled')).toBe(false);
    await choose('.result-month', 'Mars');
    type('.result-comment', 'Chorale de Noël');
    await flushPromises();
    expect(addButton()?.hasAttribute('disabled')).toBe(false);

    click('.quick-add');
    await until(() => expect(view.notifications()).toContainEqual({ message: 'La compétence a été ajoutée à toute la classe', color: 'secondary' }));
    expect(heard).toEqual([BusEvent.SkillAdded]);
    const [skill] = await fx().sql<{ id: string; parent: string }>("SELECT id, parent FROM classroom_skill WHERE title = 'Chanter'");
    expect(skill.parent).toBe(c.oral);
    const rows = await data('Chanter');
    expect(rows.map((r) => r.student).sort()).toEqual([...c.pupils].sort());
    for (const row of rows) {
      expect(JSON.parse(row.data)).toEqual({ skillId: '', comment: 'Chorale de Noël', obtainingMonth: 'Mars', valid: true, picture: '' });
    }
    await until(() => expect(view.store.students.map((s) => s.valid)).toEqual([1, 1, 1]));
    await until(() => expect(document.querySelector('.quick-add-skill-dialog')).toBeNull());
  });

  test('with the switch off, "Ajouter" needs no month and the skill starts not validated; the name is taken as typed, empty too', async () => {
    const c = await classroom();
    await open(c);
    await chooseMainSkill();
    type('.quick-skill-name', '');
    await flushPromises();
    expect(document.querySelector('.quick-skill-name')?.classList.contains('q-field--error')).toBe(true);
    expect(addButton()?.hasAttribute('disabled')).toBe(false);
    click('.quick-add');
    await until(async () => expect(await data('')).toHaveLength(3));
    for (const row of await data('')) expect(JSON.parse(row.data)).toMatchObject({ valid: false, obtainingMonth: '' });
  });

  test('each opening starts afresh: no domain or main skill, "Compétence", the switch off', async () => {
    const c = await classroom();
    await open(c);
    await chooseMainSkill();
    type('.quick-skill-name', 'Autre');
    click('.quick-valid-now');
    await flushPromises();
    click('.quick-cancel');
    await until(() => expect(document.querySelector('.quick-add-skill-dialog')).toBeNull());

    useEventBus().emit(BusEvent.AddQuickSkill);
    await until(() => expect(document.querySelector('.quick-domain')).not.toBeNull());
    expect(document.querySelector('.quick-main-skill')).toBeNull();
    await chooseMainSkill();
    expect(document.querySelector('.skill-result-form')).toBeNull();
  });
});

describe('pupil mode', () => {
  test('only the pupil gets the skill, validated when asked; the classroom and the other pupils do not', async () => {
    const c = await classroom();
    const [, lea] = c.pupils;
    const { view, heard } = await open(c, lea);
    expect(pageText()).toContain('Si la compétence existe déjà, il faut la valider dans la liste des compétences.');
    await chooseMainSkill();
    type('.quick-skill-name', 'Chanter');
    click('.quick-valid-now');
    await flushPromises();
    await choose('.result-month', 'Avril');
    click('.quick-add');
    await until(() => expect(view.notifications()).toContainEqual({ message: "La compétence a été ajoutée à l'élève « Léa ».", color: 'secondary' }));
    expect(heard).toEqual([BusEvent.StudentSkillAdded]);
    const rows = await data('Chanter');
    expect(rows.map((r) => r.student)).toEqual([lea]);
    expect(JSON.parse(rows[0].data)).toEqual({ skillId: '', comment: '', obtainingMonth: 'Avril', valid: true, picture: '' });
    expect(await fx().sql("SELECT * FROM classroom_skill WHERE title = 'Chanter'")).toEqual([]);
  });

  test('a failing addition is shown, with no confirmation and no event', async () => {
    const c = await classroom();
    const { view, heard } = await open(c, c.pupils[0]);
    await fx().database.getConnector().execute(
      "CREATE TRIGGER refuse_add BEFORE INSERT ON student_skill BEGIN SELECT RAISE(ABORT, 'refusé'); END",
    );
    try {
      await chooseMainSkill();
      click('.quick-add');
      await until(() =>
        expect(fx().host.events.emitted.map((e) => e.payload)).toContain('Impossible de créer la compétence'),
      );
      await fx().host.idle();
      await flushPromises();
      expect(view.notifications().filter((n) => n.color === 'secondary')).toEqual([]);
      expect(heard).toEqual([]);
    } finally {
      await fx().database.getConnector().execute('DROP TRIGGER refuse_add');
    }
  });
});
