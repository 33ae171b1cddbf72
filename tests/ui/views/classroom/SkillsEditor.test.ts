// @vitest-environment happy-dom
// The skills editor on the real data layer: every change but a domain's
// colour reaches each pupil's copy of the tree.
import { flushPromises } from '@vue/test-utils';
import { beforeEach, expect, test, vi } from 'vitest';
import { BusEvent, useEventBus } from '@ui/state/bus';
import SkillsEditor from '@ui/views/classroom/SkillsEditor.vue';
import { expandAlso, findNode, siblingPlace, textColourOn } from '@ui/views/classroom/skillsTree';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { click, pageText, type, until, withText, useViewsFixture } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

let classroom: string;
let pupils: string[];
beforeEach(async () => {
  classroom = await fx().database.createClassroom('Les Grands', 2026, SMALL_MODEL);
  pupils = [await fx().database.createStudent(classroom, 'Léa'), await fx().database.createStudent(classroom, 'Zoé')];
});

async function openEditor() {
  const view = await fx().mount(SkillsEditor, { classroomId: classroom });
  click('.manage-skills');
  await until(() => expect(document.querySelector('.skills-tree')?.textContent).toContain('Langage'));
  return view;
}

const skillId = async (title: string) =>
  String((await fx().sql('SELECT id FROM classroom_skill WHERE title = ?1', [title]))[0].id);

/** Selects the entry that reads `title` in the tree. */
async function select(title: string) {
  withText('.skills-tree .q-tree__node-header-content', title).click();
  await until(() => expect(document.querySelector<HTMLTextAreaElement>('.skill-name textarea')?.value).toBe(title));
}

const expand = async (title: string) => {
  const header = withText('.skills-tree .q-tree__node-header-content', title).closest('.q-tree__node-header')!;
  (header.querySelector('.q-tree__arrow') as HTMLElement).click();
  await flushPromises();
};

test('the tree: domains bold with their icon, main skills underlined, skills plain; each depth its own form', async () => {
  await openEditor();
  const domain = document.querySelector('.domain-node')!;
  expect(domain.textContent?.trim()).toBe('Langage');
  expect(domain.querySelector('.domain-icon')?.className).toContain('fa-solid fa-comment');
  await expand('Langage');
  expect(document.querySelector('.main-skill-node')?.textContent).toBe('Oral');
  await expand('Oral');
  expect([...document.querySelectorAll('.skill-node')].map((n) => n.textContent)).toEqual(['Parler', 'Écouter']);

  await select('Langage');
  expect(document.querySelector<HTMLInputElement>('.domain-colour input')?.value).toBe('#C40000');
  expect(document.querySelector('.skill-create')).not.toBeNull();
  await select('Oral');
  expect(document.querySelector('.domain-colour')).toBeNull();
  expect(document.querySelector('.skill-create')).not.toBeNull();
  await select('Parler');
  expect(document.querySelector('.domain-colour')).toBeNull();
  expect(document.querySelector('.skill-create')).toBeNull();
});

test('a skill added under a main skill reaches every pupil, not validated, last of its siblings; the main skill stays open', async () => {
  const view = await openEditor();
  await expand('Langage');
  await select('Oral');
  expect(document.querySelector<HTMLTextAreaElement>('.new-skill-name input, .new-skill-name textarea')?.value).toBe('Compétence');
  type('.new-skill-name', 'Chanter');
  click('.skill-create-submit');
  await until(() => expect(document.querySelector('.skills-tree')?.textContent).toContain('Chanter'));
  expect(document.querySelector('.skill-form')).toBeNull();
  expect(view.notifications()).toContainEqual({ message: 'Compétence créée', color: 'secondary' });
  // The tree kept its open entries and opened the parent.
  expect([...document.querySelectorAll('.skill-node')].map((n) => n.textContent)).toEqual(['Parler', 'Écouter', 'Chanter']);

  const id = await skillId('Chanter');
  for (const pupil of pupils) {
    const rows = await fx().sql<{ id: string; title: string; data: string }>(
      "SELECT id, title, data FROM student_skill WHERE student = ?1 AND parent = ?2 ORDER BY position",
      [pupil, await skillId('Oral')],
    );
    expect(rows.map((r) => r.title), pupil).toEqual(['Parler', 'Écouter', 'Chanter']);
    expect(rows[2]).toEqual({
      id,
      title: 'Chanter',
      data: '{"comment":"","obtainingMonth":"","valid":false,"picture":""}',
    });
  }
  // The new-skill name is kept for the next creation.
  await select('Oral');
  expect(document.querySelector<HTMLTextAreaElement>('.new-skill-name input, .new-skill-name textarea')?.value).toBe('Chanter');
});

test("renaming reaches every pupil; a domain's colour changes the classroom's row only", async () => {
  const view = await openEditor();
  await select('Langage');
  type('.skill-name', 'Langage oral');
  type('.domain-colour', '#00AA00');
  click('.skill-save');
  await until(() => expect(document.querySelector('.domain-node')?.textContent?.trim()).toBe('Langage oral'));
  expect(view.notifications()).toContainEqual({ message: 'Compétence enregistrée', color: 'secondary' });
  const id = await skillId('Langage oral');
  expect(await fx().sql('SELECT options FROM classroom_skill WHERE id = ?1', [id])).toEqual([
    { options: '{"icon":"fa-solid fa-comment","color":"#00AA00"}' },
  ]);
  expect(await fx().sql('SELECT title, data FROM student_skill WHERE id = ?1', [id])).toEqual([
    { title: 'Langage oral', data: '{"color":"#C40000","icon":"fa-solid fa-comment"}' },
    { title: 'Langage oral', data: '{"color":"#C40000","icon":"fa-solid fa-comment"}' },
  ]);
  // An empty title is flagged and still saved.
  await expand('Langage oral');
  await select('Oral');
  type('.skill-name', '');
  await flushPromises();
  expect(pageText()).toContain('Le nom ne peut pas être vide');
  click('.skill-save');
  await until(async () => expect(await fx().sql("SELECT COUNT(*) AS n FROM student_skill WHERE title = ''")).toEqual([{ n: 2 }]));
});

test('deleting a main skill names it and counts what goes with it, then removes it from the classroom and every pupil', async () => {
  const view = await openEditor();
  await fx().database.updateStudentSkillOptions(pupils[0], await skillId('Parler'), {
    comment: 'Bien',
    obtainingMonth: 'Octobre',
    valid: true,
    picture: '',
  });
  await expand('Langage');
  await select('Oral');
  click('.skill-delete');
  await until(() =>
    expect(document.querySelector('.confirm-content')?.textContent).toBe('Supprimer « Oral », ses 2 compétences et les résultats de 1 élève ?'),
  );
  expect([...document.querySelectorAll('.confirm-dialog .q-btn')].map((b) => b.textContent?.trim())).toEqual(['Annuler', 'Valider']);
  click('.confirm-valid');
  await until(() => expect(document.querySelector('.skills-tree')?.textContent).not.toContain('Oral'));
  expect((await fx().sql('SELECT title FROM classroom_skill')).map((r) => r.title)).toEqual(['Langage']);
  expect((await fx().sql('SELECT title FROM student_skill')).map((r) => r.title)).toEqual(['Langage', 'Langage']);
  expect(document.querySelector('.skill-form')).toBeNull();
  expect(view.notifications()).toContainEqual({ message: 'Compétence supprimée', color: 'secondary' });
});

test('the form goes with the selection: the selected entry clicked again leaves nothing to delete', async () => {
  await openEditor();
  await expand('Langage');
  await select('Oral');
  expect(document.querySelector('.skill-name .q-field__label')?.textContent).toBe('Nom de la compétence');
  expect(document.querySelector('.new-skill-name .q-field__label')?.textContent).toBe('Nouvelle compétence');
  withText('.skills-tree .q-tree__node-header-content', 'Oral').click();
  await flushPromises();
  expect(document.querySelector('.skill-form')).toBeNull();
  expect(document.querySelector('.skill-delete')).toBeNull();
});

test('a skill moves up and down among its siblings, in the classroom and every pupil, its form staying on it', async () => {
  const view = await openEditor();
  await expand('Langage');
  await expand('Oral');
  await select('Écouter');
  const disabled = (selector: string) => document.querySelector(selector)?.hasAttribute('disabled');
  expect([disabled('.skill-move-up'), disabled('.skill-move-down')]).toEqual([false, true]);
  click('.skill-move-up');
  await until(() => expect([...document.querySelectorAll('.skill-node')].map((n) => n.textContent)).toEqual(['Écouter', 'Parler']));
  expect(document.querySelector<HTMLTextAreaElement>('.skill-name textarea')?.value).toBe('Écouter');
  await until(() => expect([disabled('.skill-move-up'), disabled('.skill-move-down')]).toEqual([true, false]));
  expect(view.notifications()).toContainEqual({ message: 'Compétence déplacée', color: 'secondary' });
  for (const pupil of pupils) {
    const rows = await fx().sql<{ title: string }>('SELECT title FROM student_skill WHERE student = ?1 AND depth = 2 ORDER BY position', [pupil]);
    expect(rows.map((r) => r.title), pupil).toEqual(['Écouter', 'Parler']);
  }
});

test('"skill-added" reloads the tree; a failing change keeps the form for another try', async () => {
  await openEditor();
  await fx().database.addSkillToClassroomAndStudents(await skillId('Oral'), 'Rapide');
  useEventBus().emit(BusEvent.SkillAdded);
  await expand('Langage');
  await expand('Oral');
  await until(() => expect(document.querySelector('.skills-tree')?.textContent).toContain('Rapide'));

  await select('Parler');
  await fx().database.getConnector().execute(
    "CREATE TRIGGER refuse_rename BEFORE UPDATE ON classroom_skill BEGIN SELECT RAISE(ABORT, 'refusé'); END",
  );
  try {
    type('.skill-name', 'Dire');
    click('.skill-save');
    await until(() => expect(fx().host.calls.some((c) => c.cmd.includes('execute') && JSON.stringify(c.args).includes('Dire'))).toBe(true));
    await fx().host.idle();
    await flushPromises();
    expect(document.querySelector<HTMLTextAreaElement>('.skill-name textarea')?.value).toBe('Dire');
    expect(document.querySelector('.skills-tree')?.textContent).toContain('Parler');
  } finally {
    await fx().database.getConnector().execute('DROP TRIGGER refuse_rename');
  }
});

test('the tree rules: nodes found at any depth, an opened node added once', () => {
  const tree = [{ id: 'd', title: 'D', depth: 0, skills: [{ id: 'm', title: 'M', depth: 1, skills: [{ id: 's', title: 'S', depth: 2 }] }] }];
  expect(findNode(tree, 's')?.title).toBe('S');
  expect(findNode(tree, 'x')).toBeNull();
  expect(findNode(tree, null)).toBeNull();
  expect(expandAlso(['d'], 'm')).toEqual(['d', 'm']);
  expect(expandAlso(['d', 'm'], 'm')).toEqual(['d', 'm']);
  expect(siblingPlace(tree, 's')).toEqual({ index: 0, count: 1 });
  expect(siblingPlace(tree, 'x')).toBeNull();
});

test.each([
  { background: '#C40000', expected: 'white' },
  { background: '#00AA00', expected: 'white' },
  { background: '#F2C037', expected: 'black' },
  { background: '#ffffff', expected: 'black' },
  { background: '#12', expected: 'black' },
])('the colour field writes in $expected on $background', ({ background, expected }) => {
  expect(textColourOn(background)).toBe(expected);
});
