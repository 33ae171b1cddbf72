// A teacher's first hour with the real program, by the labels on the screen:
// the first classroom from the assistant, its pupils, a rename, the skills
// editor, then archiving and deleting. The database file is read after each
// step. Screenshots land in TAMAREL_SCREENSHOTS (or the system's temporary
// folder) for a person to look at.
import { afterEach, expect, it } from 'vitest';
import { models } from '@ui/data/models';
import { currentSchoolYear } from '@ui/views/classroom/schoolYears';
import { startApp, waitFor, type RunningApp } from './support/app';
import { actUntil, button, clickUntil, fieldLabelled, fill, press, pressUntil, quote } from './support/interact';
import { openProgramDatabase, shot, type ProgramDatabase } from './support/page';

let app: RunningApp | null = null;
let reader: ProgramDatabase | null = null;
afterEach(async () => {
  await app?.stop();
  await reader?.close();
  app = null;
  reader = null;
});

const GRANDE_SECTION = models['Grande section'];
// Named after its level, as teachers do: the assistant offers that level's model.
const FIRST = 'GS – Les Hérissons';
const MODEL_ROWS = GRANDE_SECTION.skills.reduce(
  (n, domain) => n + 1 + (domain.skills ?? []).reduce((m, main) => m + 1 + (main.skills ?? []).length, 0),
  0,
);

/**
 * Pastes `text` into the text area labelled `label`, as a list copied from
 * a spreadsheet arrives: all at once, line breaks included.
 */
async function paste(a: RunningApp, label: string, text: string): Promise<void> {
  await fieldLabelled(a, label, 0);
  await a.browser.execute(
    (l: string, t: string) => {
      const field = [...document.querySelectorAll('label')]
        .find((e) => e.querySelector('.q-field__label')?.textContent?.trim() === l)
        ?.querySelector('textarea');
      if (!field) throw new Error('no text area ' + l);
      field.focus();
      field.value = t;
      field.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste', data: t, bubbles: true }));
    },
    label,
    text,
  );
}

async function notified(a: RunningApp, message: string): Promise<void> {
  await waitFor(
    async () =>
      (await a.browser.execute(() => [...document.querySelectorAll('.q-notification__message')].map((n) => n.textContent?.trim()))).includes(
        message,
      ),
    `the notification ${message}`,
  );
}

/** Clicks the tree entry that reads `title`; with `open`, its arrow instead. */
async function treeEntry(a: RunningApp, title: string, open = false): Promise<void> {
  const header = a.browser.$(
    `//div[contains(@class,'q-tree__node-header')][.//div[contains(@class,'q-tree__node-header-content')][normalize-space(.)=${quote(title)}]]`,
  );
  await header.waitForDisplayed({ timeout: 20000 });
  if (open) {
    await header.$('.q-tree__arrow').click();
    return;
  }
  // A click while the tree is still opening can land on another entry: the
  // form must show this one before the scenario goes on.
  const edits = async () =>
    (await a.browser.execute(() => document.querySelector<HTMLTextAreaElement>('.skill-name textarea')?.value ?? '')) === title;
  // On a loaded machine the entry may still be sliding into place (or under
  // a notification) when clicked: brought to the middle and tried again.
  for (let attempt = 0; attempt < 5 && !(await edits()); attempt++) {
    const content = header.$('.q-tree__node-header-content');
    try {
      await content.scrollIntoView({ block: 'center' });
      await content.click();
    } catch (e) {
      if (attempt === 4) throw e;
    }
    await new Promise((r) => setTimeout(r, 300));
  }
  await waitFor(edits, `the form of ${title}`);
}

/** The text of the first element matching `selector`, as the page holds it. */
function textOf(a: RunningApp, selector: string): Promise<string> {
  return a.browser.execute((s: string) => document.querySelector(s)?.textContent?.trim() ?? '', selector);
}

const pageTitle = (a: RunningApp) => textOf(a, '.classroom-name');

it('creates a classroom, adds pupils, renames, edits the skills, archives and deletes', async () => {
  app = await startApp();
  const a = app;
  try {
    await teachersFirstHour(a);
  } catch (e) {
    // What the screen showed when the scenario stopped.
    await shot(a, 'classroom-failure.png').catch(() => undefined);
    throw e;
  }
});

async function teachersFirstHour(a: RunningApp): Promise<void> {
  const year = currentSchoolYear(new Date());

  // Closed by its ✕ at the first start, the assistant leaves a welcome page.
  await a.browser.$('.create-classroom-dialog').waitForDisplayed({ timeout: 60000 });
  // A click lost while the dialog still slides in would leave it open for good.
  await clickUntil(a, '.create-classroom-dialog .dialog-close', async () => !(await a.browser.$('.create-classroom-dialog').isDisplayed()), 'the assistant closed');
  await waitFor(
    async () => (await textOf(a, '.welcome-text')) === 'Bienvenue dans Tamarel : commencez par créer votre classe.',
    'the welcome page',
  );
  await shot(a, 'welcome.png');
  await press(a, 'Créer une classe');

  // The assistant, step by step.
  await a.browser.$('.create-classroom-dialog').waitForDisplayed();
  await fill(a, 'Nom de la classe', FIRST);
  await shot(a, 'classroom-assistant-1.png');
  await press(a, 'Suivant');
  await waitFor(async () => (await a.browser.$('.school-year').isDisplayed()), 'the school year step');
  await waitFor(
    async () => (await textOf(a, '.school-year .q-field__native')) === `${year}-${year + 1}`,
    'this school year chosen',
  );
  await shot(a, 'classroom-assistant-2.png');
  await press(a, 'Suivant');
  await a.browser.$('.model-name').waitForDisplayed();
  await waitFor(async () => (await textOf(a, '.model-name .q-field__native')) === 'Grande section', 'the model of the level preselected');
  await waitFor(async () => (await textOf(a, '.model-preview')).includes(GRANDE_SECTION.skills[0].title), 'the preview');
  await shot(a, 'classroom-assistant-3.png');
  await press(a, 'Créer', "//*[contains(@class,'create-classroom-dialog')]");
  await waitFor(async () => (await pageTitle(a)) === FIRST, 'the classroom page');

  const db = await openProgramDatabase(a);
  reader = db;
  expect(await db.select('SELECT name, startYear, archived FROM classroom')).toEqual([
    { name: FIRST, startYear: year, archived: 0 },
  ]);
  expect(await db.select('SELECT COUNT(*) AS n FROM classroom_skill')).toEqual([{ n: MODEL_ROWS }]);

  // The empty classroom says what to do first; its buttons wait for pupils.
  const BANNER = 'Ajoutez vos élèves un par un ou en liste.';
  await waitFor(async () => (await textOf(a, '.help-banner')).includes(BANNER), 'the banner of the empty classroom');
  const addStudent = () =>
    a.browser.execute(() => {
      const r = document.querySelector('.add-student')!.getBoundingClientRect();
      return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
    });
  const where = await addStudent();
  expect(await a.browser.$('.add-quick-skill').isEnabled()).toBe(false);
  // The pointer over a waiting button (its holder: the button takes no pointer) tells why it waits.
  await a.browser.$('.add-quick-skill').parentElement().moveTo();
  await waitFor(async () => (await textOf(a, '.q-tooltip')) === "Ajoutez d'abord un élève.", 'the reason of the disabled button');
  await shot(a, 'classroom-empty.png');

  // The first pupil, with a short first name that is not flagged.
  await press(a, 'Ajouter un élève');
  await fill(a, "Nom de l'élève", 'Léa');
  // The mark shown on the empty field leaves once the name is typed.
  await waitFor(async () => !(await textOf(a, '.add-student-dialog')).includes('Le nom ne peut pas être vide'), 'no mark on Léa');
  await press(a, 'Créer', "//*[contains(@class,'add-student-dialog')]");
  await waitFor(async () => (await a.browser.$$('.side-menu-item').length) === 1, 'Léa in the side menu');
  await waitFor(async () => !(await textOf(a, '.classroom-page')).includes(BANNER), 'the banner gone');
  await waitFor(async () => a.browser.$('.add-quick-skill').isEnabled(), 'the skill buttons enabled');
  await waitFor(async () => !(await a.browser.$('.add-student-dialog').isExisting()), 'the dialog closed');
  await shot(a, 'classroom-first-pupil.png');

  // The teacher clicks again where she clicked: still "Ajouter un élève".
  expect(await addStudent()).toEqual(where);
  await actUntil(
    () => a.browser.action('pointer').move({ x: where.x, y: where.y, origin: 'viewport' }).down().up().perform(),
    () => a.browser.$('.add-student-dialog').isDisplayed(),
    'the add-pupil dialog from the same place',
  );
  await fill(a, "Nom de l'élève", 'Noé');
  await press(a, 'Créer', "//*[contains(@class,'add-student-dialog')]");
  await waitFor(async () => (await a.browser.$$('.side-menu-item').length) === 2, 'Noé in the side menu');

  // Two more as a list, with an empty line and a final line break.
  await press(a, "Ajouter une liste d'élèves");
  await paste(a, 'Liste des élèves', 'Adam\n\nZoé\n');
  await shot(a, 'add-students.png');
  await press(a, 'Créer', "//*[contains(@class,'add-students-dialog')]");
  await notified(a, '2 élèves ont été créés');
  expect(
    await db.select('SELECT name, COUNT(student_skill.id) AS n FROM student JOIN student_skill ON student.id = student_skill.student GROUP BY student.id ORDER BY name'),
  ).toEqual(['Adam', 'Léa', 'Noé', 'Zoé'].map((name) => ({ name, n: MODEL_ROWS })));
  await waitFor(async () => (await a.browser.$$('.side-menu-item').length) === 4, 'four pupils in the side menu');
  await shot(a, 'classroom-page.png');

  // A second classroom brings the tabs; renaming changes the tab and the title.
  await a.browser.$('.main-menu').click();
  await a.browser.$(`//div[contains(@class,'menu-entry')][.//div[normalize-space(.)='Ajouter une classe']]`).click();
  await a.browser.$('.create-classroom-dialog').waitForDisplayed();
  await fill(a, 'Nom de la classe', 'Autre classe');
  await press(a, 'Suivant');
  await press(a, 'Suivant');
  await press(a, 'Créer', "//*[contains(@class,'create-classroom-dialog')]");
  await waitFor(async () => (await pageTitle(a)) === 'Autre classe', 'the second classroom');
  const tabs = () => a.browser.execute(() => [...document.querySelectorAll('.classroom-tabs .q-tab')].map((t) => (t as HTMLElement).innerText.trim()));
  await waitFor(async () => (await tabs()).length === 2, 'two tabs');
  expect(await tabs()).toEqual([FIRST, 'Autre classe']);
  await a.browser.$(`//div[contains(@class,'q-tab')][normalize-space(.)=${quote(FIRST)}]`).click();
  await waitFor(async () => (await pageTitle(a)) === FIRST, 'back on the first classroom');
  await a.browser.$('[aria-label="Renommer la classe"]').click();
  await waitFor(async () => (await a.browser.$('.edit-classroom-name-dialog textarea').getValue()) === FIRST, 'the name read');
  await fill(a, 'Nom de la classe', 'Les Grands');
  await shot(a, 'rename-classroom.png');
  await press(a, 'Renommer');
  await waitFor(async () => (await pageTitle(a)) === 'Les Grands', 'the new title');
  await waitFor(async () => (await tabs())[0] === 'Les Grands', 'the new tab label');
  expect(await db.select('SELECT name FROM classroom ORDER BY rowid')).toEqual([{ name: 'Les Grands' }, { name: 'Autre classe' }]);

  // The skills editor.
  const classroomId = String((await db.select("SELECT id FROM classroom WHERE name = 'Les Grands'"))[0].id);
  const domain = GRANDE_SECTION.skills[0];
  const main = domain.skills![0];
  await press(a, 'Gérer les compétences');
  await treeEntry(a, domain.title, true);
  await treeEntry(a, main.title);
  await fill(a, 'Nouvelle compétence', 'Comptines');
  await press(a, 'Créer', "//*[contains(@class,'skill-create')]");
  await treeEntry(a, 'Comptines');
  const [added] = await db.select<{ id: string; parent: string }>(
    "SELECT id, parent FROM classroom_skill WHERE classroom = ?1 AND title = 'Comptines'",
    [classroomId],
  );
  const lastOfSiblings = await db.select(
    `SELECT student.name, (SELECT title FROM student_skill s WHERE s.student = student.id AND s.parent = ?1 ORDER BY position DESC LIMIT 1) AS last,
       (SELECT data FROM student_skill s WHERE s.student = student.id AND s.id = ?2) AS data
     FROM student WHERE classroom = ?3 ORDER BY name`,
    [added.parent, added.id, classroomId],
  );
  expect(lastOfSiblings).toEqual(
    ['Adam', 'Léa', 'Noé', 'Zoé'].map((name) => ({
      name,
      last: 'Comptines',
      data: '{"comment":"","obtainingMonth":"","valid":false,"picture":""}',
    })),
  );
  await shot(a, 'skills-editor.png');

  await fill(a, 'Nom de la compétence', 'Chanter');
  // The form closes once the title is saved everywhere.
  await pressUntil(a, 'Sauvegarder', async () => !(await a.browser.$('.skill-form').isExisting()), 'the form closed');
  expect(await db.select('SELECT DISTINCT title FROM student_skill WHERE id = ?1', [added.id])).toEqual([{ title: 'Chanter' }]);
  expect(await db.select('SELECT title FROM classroom_skill WHERE id = ?1', [added.id])).toEqual([{ title: 'Chanter' }]);

  await treeEntry(a, domain.title);
  await fill(a, 'Couleur du domaine', '#00AA00');
  await shot(a, 'skills-editor-domain.png');
  const domainId = String((await db.select('SELECT id FROM classroom_skill WHERE classroom = ?1 AND depth = 0 AND title = ?2', [classroomId, domain.title]))[0].id);
  await pressUntil(
    a,
    'Sauvegarder',
    async () => String((await db.select('SELECT options FROM classroom_skill WHERE id = ?1', [domainId]))[0].options).includes('#00AA00'),
    'the colour saved',
  );
  expect(await db.select('SELECT DISTINCT data FROM student_skill WHERE id = ?1', [domainId])).toEqual([
    { data: JSON.stringify({ color: domain.color, icon: domain.icon }) },
  ]);

  await treeEntry(a, main.title);
  await press(a, 'Supprimer la compétence');
  await press(a, 'Valider', "//*[contains(@class,'confirm-dialog')]");
  const mainId = added.parent;
  // The tree is reloaded once every pupil's copy is gone.
  await waitFor(async () => !(await textOf(a, '.skills-tree')).includes(main.title), 'the main skill out of the tree');
  expect(await db.select('SELECT COUNT(*) AS n FROM classroom_skill WHERE id = ?1 OR parent = ?1', [mainId])).toEqual([{ n: 0 }]);
  expect(await db.select('SELECT COUNT(*) AS n FROM student_skill WHERE id = ?1 OR parent = ?1', [mainId])).toEqual([{ n: 0 }]);

  // Archive this classroom, then delete the other, the last one left.
  // Clear of the notification "Compétence supprimée" at the bottom of the window.
  await button(a, 'Archiver la classe').scrollIntoView({ block: 'center' });
  await press(a, 'Archiver la classe');
  await press(a, 'Confirmer', "//*[contains(@class,'confirm-dialog')]");
  await waitFor(async () => (await pageTitle(a)) === 'Autre classe', 'on to the other classroom');
  expect(await db.select('SELECT name, archived FROM classroom ORDER BY rowid')).toEqual([
    { name: 'Les Grands', archived: 1 },
    { name: 'Autre classe', archived: 0 },
  ]);
  await press(a, 'Supprimer la classe');
  await press(a, 'Confirmer', "//*[contains(@class,'confirm-dialog')]");
  await a.browser.$('.create-classroom-dialog').waitForDisplayed({ timeout: 20000 });
  expect(await db.select('SELECT name, archived FROM classroom')).toEqual([{ name: 'Les Grands', archived: 1 }]);
  // Closed, the assistant leaves the welcome page, not the page of the classroom gone.
  await clickUntil(a, '.create-classroom-dialog .dialog-close', async () => !(await a.browser.$('.create-classroom-dialog').isDisplayed()), 'the assistant closed');
  await waitFor(
    async () => (await textOf(a, '.welcome-text')) === 'Bienvenue dans Tamarel : commencez par créer votre classe.',
    'the welcome page again',
  );
  expect(await a.browser.$$('.side-menu-item').length).toBe(0);
}
