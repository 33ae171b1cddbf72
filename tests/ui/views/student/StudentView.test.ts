// @vitest-environment happy-dom
// The pupil page on the real data layer: what it reads and shows, the
// result card and its saves, the selection across pupils, the filter, the
// pupil-only skills, the assessment text, and deleting the pupil.
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { flushPromises } from '@vue/test-utils';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { QLayout, QPageContainer } from 'quasar';
import { defineComponent, h } from 'vue';
import { RouterView } from 'vue-router';
import { DataFolder } from '@ui/data/DataFolder';
import type { SkillsModel } from '@ui/data/types';
import { BusEvent, useEventBus } from '@ui/state/bus';
import { currentSchoolMonth, forgetMonth } from '@ui/state/resultMonth';
import { writeJpeg } from '../../../fixtures/pictures';
import { standIn } from '../../support/standIn';
import { click, useViewsFixture, pageText, type, until, withText, type MountedView } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

const MODEL: SkillsModel = {
  title: 'Essai',
  skills: [
    {
      title: 'Langage',
      color: '#C40000',
      icon: 'fa-solid fa-comment',
      skills: [
        { title: 'Oral', skills: [{ title: 'Parler' }, { title: 'Écouter' }] },
        { title: 'Écrit', skills: [{ title: 'Tracer' }] },
      ],
    },
    { title: 'Agir', color: '#00A000', icon: 'fa-solid fa-person-running', skills: [{ title: 'Courir', skills: [{ title: 'Sauter' }] }] },
  ],
};

// The page as the shell shows it: routed, inside the window's layout.
const Routed = defineComponent(() => () => h(QLayout, null, () => h(QPageContainer, null, () => h(RouterView))));

interface Classroom {
  id: string;
  lea: string;
  zoe: string;
  /** Classroom skill ids by title. */
  skills: Record<string, string>;
}

async function classroom(): Promise<Classroom> {
  const id = await fx().database.createClassroom('Les Grands', 2026, MODEL);
  const lea = await fx().database.createStudent(id, 'Léa');
  const zoe = await fx().database.createStudent(id, 'Zoé');
  const rows = await fx().sql<{ id: string; title: string }>('SELECT id, title FROM classroom_skill WHERE classroom = ?1', [id]);
  return { id, lea, zoe, skills: Object.fromEntries(rows.map((r) => [r.title, r.id])) };
}

async function openPage(c: Classroom, student: string): Promise<MountedView> {
  const view = await fx().mount(Routed);
  await view.store.changeClassroom(c.id);
  await view.router.push(`/${c.id}/${student}`);
  await until(() => expect(document.querySelector('.student-tree')).not.toBeNull());
  return view;
}

const stored = async (student: string, skill: string) =>
  (await fx().sql<{ data: string }>('SELECT data FROM student_skill WHERE student = ?1 AND id = ?2', [student, skill]))[0].data;

const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent?.trim());

const header = (title: string) =>
  withText('.domain-node, .main-skill-node, .skill-node', title).closest<HTMLElement>('.q-tree__node-header')!;

/** Clicks the tree row that reads `title`. */
function selectNode(title: string): void {
  header(title).click();
}

/** Opens the rows of `titles` by their arrows, one level after the other, as the tree draws children only once open. */
async function expand(...titles: string[]): Promise<void> {
  for (const title of titles) {
    header(title).querySelector<HTMLElement>('.q-tree__arrow')!.click();
    await flushPromises();
  }
}

/** Opens the drop-down list of `selector` and picks the option that reads `label`. */
async function choose(selector: string, label: string) {
  click(`${selector} .q-field__control`);
  await until(() => withText('.q-menu .q-item', label));
  withText('.q-menu .q-item', label).click();
  await flushPromises();
}

const shownMonth = () => document.querySelector('.result-month .q-field__native')?.textContent?.trim() ?? '';
const commentField = () => document.querySelector<HTMLTextAreaElement>('.result-comment textarea')!;
const selectedTitle = () => document.querySelector('.q-tree__node--selected .q-tree__node-header-content')?.textContent?.trim();
const gauges = () =>
  [...document.querySelectorAll('.progress-gauge')].map((g) => ({
    kind: g.classList.contains('domain-gauge') ? 'domain' : 'main skill',
    value: g.getAttribute('aria-valuenow'),
    max: g.getAttribute('aria-valuemax'),
  }));

describe('reading the pupil', () => {
  test('breadcrumbs, title, the current pupil, gauges only where something is validated, and the check of validated skills', async () => {
    const c = await classroom();
    await fx().database.updateStudentSkillOptions(c.lea, c.skills.Parler, {
      comment: '',
      obtainingMonth: 'Mars',
      valid: true,
      picture: '',
    });
    const view = await openPage(c, c.lea);
    await until(() => expect(texts('.student-breadcrumbs .q-breadcrumbs__el')).toEqual(['home', 'groupLes Grands', 'personLéa']));
    expect(document.querySelector('.student-name')?.textContent).toBe('Léa');
    expect(view.store.currentStudent).toBe(c.lea);
    expect(texts('.student-actions .q-btn')).toEqual([
      'boltAjouter une compétence rapide',
      'printImprimer',
      "query_statsStatistiques de l'élève",
      "outputExporter le carnet de l'élève",
    ]);
    // The deletion stands apart, last on the page, alone in its zone.
    const all = [...document.querySelectorAll('.student-page button.q-btn')];
    expect(all.at(-1)?.classList.contains('delete-student')).toBe(true);
    expect(texts('.danger-zone .q-btn')).toEqual(["deleteSupprimer l'élève"]);
    expect(texts('.domain-node')).toEqual(['Langage', 'Agir']);
    await expand('Langage', 'Oral');
    expect(gauges()).toEqual([
      { kind: 'domain', value: '1', max: '3' },
      { kind: 'main skill', value: '1', max: '2' },
    ]);
    expect(texts('.skill-valid-mark').length).toBe(1);
    expect(withText('.skill-node', 'Parler').parentElement!.querySelector('.skill-valid-mark')).not.toBeNull();

    view.store.settings.showProgression = false;
    await flushPromises();
    expect(gauges()).toEqual([]);
  });

  test('an id that names no pupil goes back to the classroom page, with the message', async () => {
    const c = await classroom();
    const view = await fx().mount(Routed);
    await view.router.push(`/${c.id}/inconnu`);
    await until(() => expect(view.router.currentRoute.value.path).toBe('/' + c.id));
    const errors = fx().host.events.emitted.filter((e) => e.event === 'notify-error').map((e) => e.payload);
    expect(errors).toContain("L'élève avec l'identifiant inconnu n'existe pas.");
  });

  test('a pupil without any entry shows no tree, with the message', async () => {
    const c = await classroom();
    await fx().database.deleteStudentSkills(c.zoe);
    const view = await fx().mount(Routed);
    await view.router.push(`/${c.id}/${c.zoe}`);
    await until(() => expect(document.querySelector('.student-name')?.textContent).toBe('Zoé'));
    await until(() =>
      expect(fx().host.events.emitted.map((e) => e.payload)).toContain("Aucune compétence pour l'élève " + c.zoe),
    );
    expect(document.querySelector('.student-tree')).toBeNull();
  });
});

describe('the result card', () => {
  // Each test is a new session: no month chosen yet.
  afterEach(forgetMonth);

  test('a month is stored at once without validating; every keystroke of the comment is stored; Valider and Annuler', async () => {
    const c = await classroom();
    const view = await openPage(c, c.lea);
    await expand('Langage', 'Oral');
    selectNode('Écouter');
    await until(() => expect(document.querySelector('.skill-form-title')?.textContent).toBe('Écouter'));
    // Before any choice the running school month is offered, so "Valider" is never held back.
    expect(shownMonth()).toBe(currentSchoolMonth());
    expect(document.querySelector('.skill-valid')?.hasAttribute('disabled')).toBe(false);

    await choose('.result-month', 'Mars');
    await until(async () =>
      expect(JSON.parse(await stored(c.lea, c.skills.Écouter))).toEqual({
        valid: false,
        obtainingMonth: 'Mars',
        comment: '',
        skillId: c.skills.Écouter,
        picture: '',
      }),
    );
    expect(document.querySelector('.skill-valid')?.hasAttribute('disabled')).toBe(false);

    // Keystrokes sent one after the other without waiting: the last one wins.
    const comment = 'Écoute très bien';
    for (let i = 1; i <= comment.length; i++) type('.result-comment', comment.slice(0, i));
    await fx().host.idle();
    await until(async () => expect(JSON.parse(await stored(c.lea, c.skills.Écouter)).comment).toBe(comment));

    click('.skill-valid');
    await until(() => expect(document.querySelector('.skill-cancel')).not.toBeNull());
    // Not a cancel of the edit: the button says what it takes back.
    expect(document.querySelector('.skill-cancel')?.textContent).toContain('Annuler la validation');
    expect(await stored(c.lea, c.skills.Écouter)).toBe(
      `{"valid":true,"obtainingMonth":"Mars","comment":"${comment}","skillId":"${c.skills.Écouter}","picture":""}`,
    );
    await until(() => expect(withText('.skill-node', 'Écouter').parentElement!.querySelector('.skill-valid-mark')).not.toBeNull());
    await until(() => expect(view.store.students.find((s) => s.id === c.lea)?.valid).toBe(1));
    // The gauges wait for the next load of the tree.
    expect(gauges()).toEqual([]);

    click('.skill-cancel');
    await until(() => expect(document.querySelector('.skill-valid')).not.toBeNull());
    expect(JSON.parse(await stored(c.lea, c.skills.Écouter))).toMatchObject({ valid: false, obtainingMonth: 'Mars', comment });
    expect(shownMonth()).toBe('Mars');
    expect(commentField().value).toBe(comment);
    await until(() => expect(withText('.skill-node', 'Écouter').parentElement!.querySelector('.skill-valid-mark')).toBeNull());
    await until(() => expect(view.store.students.find((s) => s.id === c.lea)?.valid).toBe(0));
  });

  test('moving to another pupil keeps the skill selected and shows that pupil`s own result', async () => {
    const c = await classroom();
    const view = await openPage(c, c.lea);
    await expand('Langage', 'Oral');
    selectNode('Écouter');
    await until(() => expect(document.querySelector('.skill-form-card')).not.toBeNull());
    await choose('.result-month', 'Mars');
    type('.result-comment', 'Bien');
    await fx().host.idle();

    await view.router.push(`/${c.id}/${c.zoe}`);
    await until(() => expect(document.querySelector('.student-name')?.textContent).toBe('Zoé'));
    // The month chosen last is offered for Zoé's new result, but not stored until she gets it.
    await until(() => expect(commentField().value).toBe(''));
    expect(shownMonth()).toBe('Mars');
    expect(selectedTitle()).toBe('Écouter');
    expect(document.querySelector('.skill-form-title')?.textContent).toBe('Écouter');
    expect(JSON.parse(await stored(c.zoe, c.skills.Écouter))).toMatchObject({ obtainingMonth: '', comment: '' });
    expect(JSON.parse(await stored(c.lea, c.skills.Écouter))).toMatchObject({ obtainingMonth: 'Mars', comment: 'Bien' });
  });

  test('previous and next pupil in French order, by the buttons and by Alt+← / Alt+→, keep the skill selected; Ctrl+F reaches the filter', async () => {
    const c = await classroom();
    const eloise = await fx().database.createStudent(c.id, 'Éloïse');
    const view = await openPage(c, eloise);
    // Éloïse comes first (among the E's, before Léa and Zoé): nothing before her.
    await until(() => expect(document.querySelector('.previous-student')?.hasAttribute('disabled')).toBe(true));
    await expand('Langage', 'Oral');
    selectNode('Écouter');
    await until(() => expect(document.querySelector('.skill-form-title')?.textContent).toBe('Écouter'));

    const key = (init: KeyboardEventInit) => window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
    key({ key: 'ArrowRight', altKey: true });
    await until(() => expect(document.querySelector('.student-name')?.textContent).toBe('Léa'));
    await until(() => expect(document.querySelector('.skill-form-title')?.textContent).toBe('Écouter'));
    click('.next-student');
    await until(() => expect(document.querySelector('.student-name')?.textContent).toBe('Zoé'));
    expect(document.querySelector('.next-student')?.hasAttribute('disabled')).toBe(true);
    key({ key: 'ArrowRight', altKey: true });
    await flushPromises();
    expect(view.router.currentRoute.value.path).toBe(`/${c.id}/${c.zoe}`);
    key({ key: 'ArrowLeft', altKey: true });
    await until(() => expect(view.router.currentRoute.value.path).toBe(`/${c.id}/${c.lea}`));
    // An arrow without Alt is the tree's or a field's, not a move.
    key({ key: 'ArrowLeft' });
    await flushPromises();
    expect(view.router.currentRoute.value.path).toBe(`/${c.id}/${c.lea}`);

    const find = new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, bubbles: true, cancelable: true });
    window.dispatchEvent(find);
    expect(find.defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(document.querySelector('.tree-filter input'));
  });

  test('a save that fails is notified and leaves the check mark as it was', async () => {
    const c = await classroom();
    const view = await openPage(c, c.lea);
    await expand('Langage', 'Écrit');
    selectNode('Tracer');
    await until(() => expect(document.querySelector('.skill-form-card')).not.toBeNull());
    await choose('.result-month', 'Mai');
    await fx().host.idle();
    await fx().database.getConnector().execute(
      "CREATE TRIGGER refuse_save BEFORE UPDATE ON student_skill BEGIN SELECT RAISE(ABORT, 'disque plein'); END",
    );
    try {
      click('.skill-valid');
      await until(() => expect(view.notifications().map((n) => n.message)).toContainEqual(expect.stringContaining('disque plein')));
      await fx().host.idle();
      await flushPromises();
      expect(withText('.skill-node', 'Tracer').parentElement!.querySelector('.skill-valid-mark')).toBeNull();
      expect(JSON.parse(await stored(c.lea, c.skills.Tracer))).toMatchObject({ valid: false, obtainingMonth: 'Mai' });
    } finally {
      await fx().database.getConnector().execute('DROP TRIGGER refuse_save');
    }
  });
});

describe('the tree', () => {
  const arrowsOpen = () => document.querySelectorAll('.student-tree .q-tree__arrow--rotate').length;

  test('the filter: nothing found, three letters filter without opening, four open everything; the clear icon refocuses', async () => {
    const c = await classroom();
    await openPage(c, c.lea);
    expect(arrowsOpen()).toBe(0);

    type('.tree-filter', 'Éco');
    await flushPromises();
    expect(texts('.domain-node')).toEqual(['Langage']);
    expect(arrowsOpen()).toBe(0);

    type('.tree-filter', 'zèbre');
    await flushPromises();
    expect(pageText()).toContain('Aucune compétence trouvée');
    expect(document.querySelector('.student-tree')).toBeNull();

    // Blind to accents and case alike.
    for (const filter of ['ecou', 'ÉCOU']) {
      type('.tree-filter', filter);
      await flushPromises();
      expect(texts('.domain-node, .main-skill-node, .skill-node'), filter).toEqual(['Langage', 'Oral', 'Écouter']);
    }
    // Every domain and main skill of the tree is open, those hidden by the filter too.
    type('.tree-filter', '');
    await flushPromises();
    expect(arrowsOpen()).toBe(5);

    type('.tree-filter', 'Agir');
    await flushPromises();
    click('.tree-filter-clear');
    await flushPromises();
    expect(document.querySelector<HTMLInputElement>('.tree-filter input')!.value).toBe('');
    expect(document.activeElement).toBe(document.querySelector('.tree-filter input'));
    expect(document.querySelector('.tree-filter-clear')).toBeNull();
  });

  test('selecting a main skill opens it with the creation form; Créer adds a skill to this pupil only', async () => {
    const c = await classroom();
    await openPage(c, c.lea);
    await expand('Langage');
    selectNode('Écrit');
    await until(() => expect(document.querySelector('.skill-create')).not.toBeNull());
    expect(arrowsOpen()).toBe(2);
    expect(document.querySelector<HTMLInputElement>('.new-skill-name input')!.value).toBe('Compétence');
    type('.new-skill-name', '');
    await flushPromises();
    expect(pageText()).toContain('Le nom ne peut pas être vide');
    type('.new-skill-name', 'Copier son prénom');
    click('.skill-create-submit');
    await until(() => expect(texts('.skill-node')).toContain('Copier son prénom'));
    expect(document.querySelector('.skill-create')).toBeNull();
    expect(selectedTitle()).toBeUndefined();

    const rows = await fx().sql<{ student: string; parent: string; depth: number; data: string }>(
      "SELECT student, parent, depth, data FROM student_skill WHERE title = 'Copier son prénom'",
    );
    expect(rows).toEqual([
      { student: c.lea, parent: c.skills.Écrit, depth: 2, data: '{"comment":"","obtainingMonth":"","valid":false,"picture":""}' },
    ]);
    expect(await fx().sql("SELECT * FROM classroom_skill WHERE title = 'Copier son prénom'")).toEqual([]);

    // The name is kept for the next creation; the parent stays open.
    selectNode('Écrit');
    await until(() => expect(document.querySelector<HTMLInputElement>('.new-skill-name input')?.value).toBe('Copier son prénom'));
  });

  test('clicking the selected skill again clears the selection and the card', async () => {
    const c = await classroom();
    await openPage(c, c.lea);
    await expand('Langage', 'Oral');
    selectNode('Parler');
    await until(() => expect(document.querySelector('.skill-form-card')).not.toBeNull());
    selectNode('Parler');
    await until(() => expect(document.querySelector('.skill-form-card')).toBeNull());
    expect(selectedTitle()).toBeUndefined();
  });

  test('a skill added for the pupil by the quick skill dialog appears once its event is heard', async () => {
    const c = await classroom();
    await openPage(c, c.lea);
    await expand('Agir', 'Courir');
    await fx().database.addSkillToStudent(c.lea, c.skills.Courir, 'Grimper');
    useEventBus().emit(BusEvent.StudentSkillAdded);
    await until(() => expect(texts('.skill-node')).toContain('Grimper'));
  });
});

describe('the page`s other work', () => {
  test('"Bilan": each change of the text is stored as HTML at once', async () => {
    const c = await classroom();
    await fx().database.updateStudentEvaluation(c.lea, '<div>Début</div>');
    await openPage(c, c.lea);
    const content = document.querySelector<HTMLElement>('.student-evaluation .q-editor__content')!;
    expect(content.innerHTML).toBe('<div>Début</div>');
    expect(document.querySelectorAll('.student-evaluation .q-editor__toolbar-group').length).toBe(3);
    expect(document.querySelectorAll('.student-evaluation .q-editor__toolbar .q-btn').length).toBe(10);
    for (const html of ['<div>Début</div><div>Suite</div>', '<div><b>Début</b></div><div>Suite</div>']) {
      content.innerHTML = html;
      content.dispatchEvent(new Event('input'));
    }
    await fx().host.idle();
    await until(async () =>
      expect(await fx().sql('SELECT evaluation FROM student WHERE id = ?1', [c.lea])).toEqual([
        { evaluation: '<div><b>Début</b></div><div>Suite</div>' },
      ]),
    );
  });

  test('"Photo de l\'élève": chosen, changed and removed, each stored at once; removing keeps the picture file', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'tamarel-portrait-'));
    const files = ['lea.jpg', 'lea-mai.jpg'].map((name) => join(folder, name));
    for (const file of files) writeJpeg(file, 48, 64);
    const answers = [...files];
    standIn(fx().host.transport, { openDialog: () => answers.shift() ?? '' });
    const c = await classroom();
    await openPage(c, c.lea);
    const portrait = async () => (await fx().sql<{ portrait: string | null }>('SELECT portrait FROM student WHERE id = ?1', [c.lea]))[0].portrait;
    expect(withText('.portrait-heading', "Photo de l'élève")).not.toBeNull();

    click('.student-portrait .picture-loader-add');
    await until(async () => expect(await portrait()).toMatch(/^pictures\/[0-9a-f-]{36}\.jpg$/));
    const first = (await portrait())!;
    expect(document.querySelector('.student-portrait .picture-loader-image')).not.toBeNull();
    expect(existsSync(DataFolder.getFilePath(first))).toBe(true);

    click('.student-portrait .picture-loader-change');
    await until(async () => expect(await portrait()).not.toBe(first));
    const second = (await portrait())!;
    expect(second).toMatch(/^pictures\/[0-9a-f-]{36}\.jpg$/);

    click('.student-portrait .picture-loader-delete');
    await until(async () => expect(await portrait()).toBeNull());
    await flushPromises();
    expect(document.querySelector('.student-portrait .picture-loader-add')).not.toBeNull();
    for (const kept of [first, second]) expect(existsSync(DataFolder.getFilePath(kept))).toBe(true);
    // The other pupil has none.
    expect(await fx().sql('SELECT portrait FROM student WHERE id = ?1', [c.zoe])).toEqual([{ portrait: null }]);
  });

  test('"Imprimer" asks for the print window without waiting; the statistics toggle; the rename button asks for its dialog', async () => {
    const c = await classroom();
    const view = await openPage(c, c.lea);
    click('.print-notebook');
    await fx().host.idle();
    expect(fx().host.calls.filter((call) => call.cmd === 'print_notebook')).toEqual([{ cmd: 'print_notebook', args: {} }]);
    // The command runner has no window: its refusal is shown, as any failure of the print window would be.
    await until(() => expect(view.notifications().length).toBe(1));

    expect(document.querySelector('.student-stats')).toBeNull();
    click('.toggle-student-stats');
    await flushPromises();
    expect(document.querySelector('.student-stats')).not.toBeNull();
    click('.toggle-student-stats');
    await flushPromises();
    expect(document.querySelector('.student-stats')).toBeNull();

    const asked: string[] = [];
    const rename = () => asked.push('rename');
    useEventBus().on(BusEvent.EditStudentName, rename);
    click('.rename-student');
    useEventBus().off(BusEvent.EditStudentName, rename);
    expect(asked).toEqual(['rename']);
  });

  test('"Supprimer" after "Confirmer" deletes the pupil and its tree and goes back to the classroom page', async () => {
    const c = await classroom();
    const view = await openPage(c, c.lea);
    click('.delete-student');
    await until(() => expect(document.querySelector('.confirm-content')?.textContent).toBe("Supprimer l'élève « Léa » ?"));
    expect(texts('.confirm-dialog .q-btn')).toEqual(['Annuler', 'Confirmer']);
    const historyBefore = window.history.length;
    click('.confirm-valid');
    await until(() => expect(view.router.currentRoute.value.path).toBe('/' + c.id));
    expect(window.history.length).toBe(historyBefore);
    expect(await fx().sql('SELECT id FROM student')).toEqual([{ id: c.zoe }]);
    expect(await fx().sql('SELECT COUNT(*) AS n FROM student_skill WHERE student = ?1', [c.lea])).toEqual([{ n: 0 }]);
    await until(() => expect(view.store.students.map((s) => s.name)).toEqual(['Zoé']));
  });
});
