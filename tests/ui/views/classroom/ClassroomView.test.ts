// @vitest-environment happy-dom
// The classroom page on the real data layer: what it shows, the pupil and
// rename dialogs it holds, and archiving or deleting the classroom.
import { flushPromises } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { QLayout, QPageContainer } from 'quasar';
import { defineComponent, h } from 'vue';
import { RouterView } from 'vue-router';
import { BusEvent, useEventBus } from '@ui/state/bus';
import { NOT_FOUND } from '@ui/state/store';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { click, pageText, type, until, type MountedView, useViewsFixture } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

// The page as the shell shows it: routed, inside the window's layout.
const Routed = defineComponent(() => () => h(QLayout, null, () => h(QPageContainer, null, () => h(RouterView))));

async function openPage(id: string): Promise<MountedView> {
  const view = await fx().mount(Routed);
  await view.router.push('/' + id);
  await flushPromises();
  return view;
}

const shownTexts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent?.trim());
const emittedErrors = () => fx().host.events.emitted.filter((e) => e.event === 'notify-error').map((e) => e.payload);

describe('the page', () => {
  test('an address that names no classroom: an empty page, the not-found mark and the message', async () => {
    const view = await openPage('inconnue');
    await until(() => expect(view.store.currentClassroom).toBe(NOT_FOUND));
    expect(document.querySelector('.classroom-title')).toBeNull();
    expect(document.querySelector('.add-student')).toBeNull();
    await until(() => expect(emittedErrors()).toContain("La classe avec l'identifiant inconnue n'existe pas."));
  });

  // Every button of the page in document order, with whether it can be pressed; the class
  // grid, which comes with the first pupil, is looked at on its own.
  const buttons = () =>
    [...document.querySelectorAll<HTMLButtonElement>('.classroom-page button.q-btn')].filter((b) => !b.closest('.class-grid')).map((b) => ({
      label: b.querySelector('.block')?.textContent?.trim() ?? b.getAttribute('aria-label'),
      disabled: b.disabled,
    }));
  const BANNER = 'Ajoutez vos élèves un par un ou en liste.';

  test('the first pupil moves no button: those that need pupils wait disabled, with the reason, and the banner below goes', async () => {
    const id = await fx().database.createClassroom('Les Grands', 2026, SMALL_MODEL);
    const view = await openPage(id);
    await until(() => expect(document.querySelector('.classroom-name')?.textContent).toBe('Les Grands'));
    const before = buttons();
    expect(document.querySelector('.class-grid')).toBeNull();
    const waiting = ['Ajouter une compétence rapide', 'Valider une compétence de groupe', 'Importer des photos', 'Carnets de la classe'];
    expect(before.filter((b) => b.disabled).map((b) => b.label)).toEqual([...waiting, "Passer à l'année suivante"]);
    expect(before.map((b) => b.label).slice(0, 7)).toEqual([
      'Renommer la classe',
      ...waiting,
      'Ajouter un élève',
      "Ajouter une liste d'élèves",
    ]);
    // A disabled button takes no pointer: its wrapper says why.
    const wrapper = document.querySelector('.add-quick-skill')!.parentElement!;
    wrapper.dispatchEvent(new PointerEvent('pointerenter'));
    await until(() => expect(document.querySelector('.q-tooltip')?.textContent).toBe("Ajoutez d'abord un élève."));
    wrapper.dispatchEvent(new PointerEvent('pointerleave'));

    const banner = document.querySelector('.help-banner');
    expect(banner?.textContent).toContain(BANNER);
    // Below every everyday button, so that its leaving moves none of them.
    for (const b of document.querySelectorAll('.skill-actions .q-btn, .student-actions .q-btn')) {
      expect(b.compareDocumentPosition(banner!) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    }

    await fx().database.createStudent(id, 'Léa');
    await view.store.updateStudents();
    await flushPromises();
    expect(buttons()).toEqual(before.map((b) => ({ ...b, disabled: false })));
    expect(pageText()).not.toContain(BANNER);
    // The grid opens under the everyday buttons, Léa in it.
    expect(banner?.isConnected).toBe(false);
    await until(() => expect(document.querySelector('.class-grid .grid-pupil-name')?.textContent).toBe('Léa'));
    const grid = document.querySelector('.class-grid')!;
    for (const b of document.querySelectorAll('.skill-actions .q-btn, .student-actions .q-btn')) {
      expect(b.compareDocumentPosition(grid) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    }
  });

  test('the deletion stands alone at the end of the page, after the everyday buttons and the archiving', async () => {
    const id = await fx().database.createClassroom('Les Grands', 2026, SMALL_MODEL);
    await openPage(id);
    await until(() => expect(document.querySelector('.delete-classroom')).not.toBeNull());
    const labels = buttons().map((b) => b.label);
    expect(labels.slice(-3)).toEqual(["Passer à l'année suivante", 'Archiver la classe', 'Supprimer la classe']);
    const zone = document.querySelector('.danger-zone')!;
    expect([...zone.querySelectorAll('.q-btn')].map((b) => b.textContent?.trim())).toEqual(['deleteSupprimer la classe']);
    expect(document.querySelector('.archive-classroom')!.closest('.danger-zone')).toBeNull();
  });
});

describe('pupils', () => {
  test('a list with an empty line, Windows line ends and a final line break creates three pupils at once', async () => {
    const id = await fx().database.createClassroom('Les Grands', 2026, SMALL_MODEL);
    const view = await openPage(id);
    await until(() => expect(document.querySelector('.add-students')).not.toBeNull());
    click('.add-students');
    await until(() => expect(document.querySelector('.add-students-dialog')).not.toBeNull());
    expect(pageText()).toContain('1 élève par ligne');
    type('.students-list', 'Léa\r\n\r\nAdam \r\nZoé\r\n');
    click('.students-submit');
    await until(() => expect(view.notifications()).toContainEqual({ message: '3 élèves ont été créés', color: 'secondary' }));
    expect((await fx().sql('SELECT name FROM student ORDER BY name')).map((r) => r.name)).toEqual(['Adam ', 'Léa', 'Zoé']);
    // Each with the classroom's four entries.
    expect(await fx().sql('SELECT COUNT(*) AS n FROM student_skill')).toEqual([{ n: 12 }]);
    await until(() => expect(view.store.students.map((s) => s.name)).toEqual(['Adam ', 'Léa', 'Zoé']));
    await until(() => expect(document.querySelector('.add-students-dialog')).toBeNull());

    // Opened again: emptied by the creation.
    click('.add-students');
    await until(() => expect(document.querySelector<HTMLTextAreaElement>('.students-list textarea')?.value).toBe(''));

    // A list of one says so in the singular.
    type('.students-list', 'Noé');
    click('.students-submit');
    await until(() => expect(view.notifications()).toContainEqual({ message: '1 élève a été créé', color: 'secondary' }));
  });

  test('a failing creation ends the busy state and keeps the text; only empty lines do nothing', async () => {
    const id = await fx().database.createClassroom('Les Grands', 2026, SMALL_MODEL);
    const view = await openPage(id);
    await fx().database.getConnector().execute(
      "CREATE TRIGGER refuse_zoe BEFORE INSERT ON student WHEN NEW.name = 'Zoé' BEGIN SELECT RAISE(ABORT, 'refusé'); END",
    );
    try {
      await until(() => expect(document.querySelector('.add-students')).not.toBeNull());
      click('.add-students');
      await until(() => expect(document.querySelector('.students-list textarea')).not.toBeNull());
      type('.students-list', '\n\n');
      click('.students-submit');
      await flushPromises();
      await fx().host.idle();
      expect(document.querySelector('.add-students-dialog')).not.toBeNull();
      expect(await fx().sql('SELECT * FROM student')).toEqual([]);

      type('.students-list', 'Léa\nZoé\n');
      click('.students-submit');
      await until(() => expect(view.notifications().map((n) => n.message)).toContainEqual(expect.stringContaining('refusé')));
      await fx().host.idle();
      await flushPromises();
      expect(document.querySelector('.students-spinner')).toBeNull();
      expect(document.querySelector('.students-list')?.classList.contains('q-field--disabled')).toBe(false);
      expect(document.querySelector<HTMLTextAreaElement>('.students-list textarea')!.value).toBe('Léa\nZoé\n');
      expect((await fx().sql('SELECT name FROM student')).map((r) => r.name)).toEqual(['Léa']);
    } finally {
      await fx().database.getConnector().execute('DROP TRIGGER refuse_zoe');
    }
  });

  test('one pupil: a 3-letter name is not flagged and is created, with its notification', async () => {
    const id = await fx().database.createClassroom('Les Grands', 2026, SMALL_MODEL);
    const view = await openPage(id);
    await until(() => expect(document.querySelector('.add-student')).not.toBeNull());
    click('.add-student');
    await until(() => expect(document.querySelector('.add-student-dialog')).not.toBeNull());
    // The input takes the focus a moment after opening.
    await until(() => expect(document.activeElement).toBe(document.querySelector('.add-student-dialog textarea')));
    expect(pageText()).toContain('Le nom ne peut pas être vide');
    type('.add-student-dialog .name-input', 'Léo');
    await flushPromises();
    expect(pageText()).not.toContain('Le nom ne peut pas être vide');
    click('.name-submit');
    await until(() => expect(view.notifications()).toContainEqual({ message: "L'élève « Léo » a été créé", color: 'secondary' }));
    expect(await fx().sql('SELECT name, evaluation FROM student')).toEqual([{ name: 'Léo', evaluation: '' }]);
    await until(() => expect(view.store.students.map((s) => s.name)).toEqual(['Léo']));

    // Opened again: emptied.
    click('.add-student');
    await until(() => expect(document.querySelector<HTMLTextAreaElement>('.add-student-dialog textarea')?.value).toBe(''));
  });

  test('renaming the classroom changes the title and the tab labels at once', async () => {
    const id = await fx().database.createClassroom('Les Grands', 2026, SMALL_MODEL);
    const view = await openPage(id);
    await view.store.updateClassrooms();
    await until(() => expect(document.querySelector('.rename-classroom')).not.toBeNull());
    click('.rename-classroom');
    await until(() => expect(document.querySelector<HTMLTextAreaElement>('.edit-classroom-name-dialog textarea')?.value).toBe('Les Grands'));
    type('.edit-classroom-name-dialog .name-input', 'Grande section B');
    click('.edit-classroom-name-dialog .name-submit');
    await until(() => expect(document.querySelector('.classroom-name')?.textContent).toBe('Grande section B'));
    await until(() => expect(view.store.classrooms.map((c) => c.name)).toEqual(['Grande section B']));
    expect(await fx().sql('SELECT name FROM classroom')).toEqual([{ name: 'Grande section B' }]);
  });
});

describe('archiving and deleting', () => {
  test('archiving goes on to the next active classroom, replacing the address', async () => {
    const first = await fx().database.createClassroom('Petits', 2026, SMALL_MODEL);
    const second = await fx().database.createClassroom('Moyens', 2026, SMALL_MODEL);
    const view = await openPage(first);
    await until(() => expect(document.querySelector('.archive-classroom')).not.toBeNull());
    click('.archive-classroom');
    await until(() => expect(document.querySelector('.confirm-content')?.textContent).toBe('Archiver la classe « Petits » ?'));
    expect(shownTexts('.confirm-dialog .q-btn')).toEqual(['Annuler', 'Confirmer']);
    const historyBefore = window.history.length;
    click('.confirm-valid');
    await until(() => expect(view.router.currentRoute.value.path).toBe('/' + second));
    expect(window.history.length).toBe(historyBefore);
    expect(await fx().sql('SELECT name, archived FROM classroom ORDER BY name')).toEqual([
      { name: 'Moyens', archived: 0 },
      { name: 'Petits', archived: 1 },
    ]);
    await until(() => expect(view.store.classrooms.map((c) => c.name)).toEqual(['Moyens']));
    expect(view.notifications()).toContainEqual({ message: 'Classe « Petits » archivée.', color: 'secondary' });
  });

  test('deleting the last classroom removes it with its pupils, shows the welcome page and asks for a new classroom', async () => {
    const id = await fx().database.createClassroom('Petits', 2026, SMALL_MODEL);
    await fx().database.createStudent(id, 'Léa');
    const asked: string[] = [];
    useEventBus().on(BusEvent.CreateClassroom, () => asked.push('create-classroom'));
    const view = await openPage(id);
    await until(() => expect(view.store.students.map((s) => s.name)).toEqual(['Léa']));
    await until(() => expect(document.querySelector('.delete-classroom')).not.toBeNull());
    click('.delete-classroom');
    await until(() => expect(document.querySelector('.confirm-content')?.textContent).toBe('Supprimer la classe « Petits » ?'));
    click('.confirm-valid');
    await until(() => expect(asked).toEqual(['create-classroom']));
    for (const table of ['classroom', 'classroom_skill', 'student', 'student_skill']) {
      expect(await fx().sql(`SELECT * FROM ${table}`), table).toEqual([]);
    }
    // Under the assistant, the page a teacher who closes it can start again from.
    expect(view.router.currentRoute.value.path).toBe('/');
    await until(() => expect(document.querySelector('.welcome-text')?.textContent).toBe('Bienvenue dans Tamarel : commencez par créer votre classe.'));
    expect(document.querySelector('.classroom-title')).toBeNull();
    // The side menu no longer offers the pupils of the classroom gone.
    expect(view.store.students).toEqual([]);
    expect(view.store.currentClassroom).toBeNull();
    useEventBus().off(BusEvent.CreateClassroom);
  });
});
