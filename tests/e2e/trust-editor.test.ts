// The skills editor does what it shows, on the real program at 1366 × 768:
// the form of a skill low in a list of twenty stands beside it, in view; it
// leaves with the selection; a skill moved up keeps its place in the
// classroom, in the pupils, after a restart and in the printed booklet; a
// domain's deletion question counts what goes with it.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import type { SkillsModel } from '@ui/data/types';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, clickUntil, openPupil, pressUntil, quote } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';
import { openPrintWindow, printToPdf } from './support/print';
import { homeLeft } from './support/relaunch';

let app: RunningApp | null = null;
let db: ProgramDatabase | null = null;
afterEach(async () => {
  await app?.stop();
  await db?.close();
  app = null;
  db = null;
});

const LANDMARKS = Array.from({ length: 20 }, (_, k) => `Repère ${String(k + 1).padStart(2, '0')}`);

const MODEL: SkillsModel = {
  title: 'Essai',
  skills: [
    {
      title: 'Explorer le monde',
      color: '#1B5E20',
      icon: 'fa-solid fa-earth-europe',
      skills: [
        { title: "Se repérer dans l'espace", skills: LANDMARKS.map((title) => ({ title })) },
        { title: 'Le vivant', skills: [{ title: 'Nommer les animaux' }, { title: 'Planter une graine' }] },
      ],
    },
    { title: 'Langage', color: '#C40000', icon: 'fa-solid fa-comment', skills: [{ title: 'Oral', skills: [{ title: 'Parler' }] }] },
  ],
};

const header = (title: string) =>
  `//div[contains(@class,'q-tree__node-header')][.//div[contains(@class,'q-tree__node-header-content')][normalize-space(.)=${quote(title)}]]`;

/** Shows the editor and opens the domain and its first main skill, until their children show. */
async function openEditorAt(a: RunningApp): Promise<void> {
  await pressUntil(a, 'Gérer les compétences', () => a.browser.$('.skills-tree').isExisting(), 'the editor');
  for (const [title, child] of [
    ['Explorer le monde', "Se repérer dans l'espace"],
    ["Se repérer dans l'espace", 'Repère 01'],
  ]) {
    await clickUntil(a, `${header(title)}//i[contains(@class,'q-tree__arrow')]`, () => a.browser.$(header(child)).isDisplayed(), `${title} open`);
  }
}

/** Selects the tree entry `title` until its form shows it. */
async function select(a: RunningApp, title: string): Promise<void> {
  const edits = async () =>
    (await a.browser.execute(() => document.querySelector<HTMLTextAreaElement>('.skill-name textarea')?.value ?? '')) === title;
  // Out of the fixed header's way: the driver would scroll the entry just under it.
  await a.browser.$(header(title)).scrollIntoView({ block: 'center' });
  await clickUntil(a, `${header(title)}//div[contains(@class,'q-tree__node-header-content')]`, edits, `the form of ${title}`);
}

const editorSkills = (a: RunningApp) => texts(a, '.skills-tree .skill-node');

it('keeps the form beside a low skill, moves a skill for good, and counts what a deletion takes', async () => {
  try {
    await editorScenario();
  } catch (e) {
    // What the screen showed when the scenario stopped.
    if (app) await shot(app, 'trust-editor-failure.png').catch(() => undefined);
    throw e;
  }
});

async function editorScenario(): Promise<void> {
  const home = await preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('Les Grands', 2025, MODEL);
    const lea = await database.createStudent(classroom, 'Léa');
    await database.createStudent(classroom, 'Adam');
    const ids = await database.getConnector().select<{ id: string; title: string }>('SELECT id, title FROM classroom_skill');
    for (const title of ['Repère 19', 'Repère 20']) {
      const id = ids.find((row) => row.title === title)!.id;
      await database.updateStudentSkillOptions(lea, id, { comment: '', obtainingMonth: 'Mars', valid: true, picture: '' });
    }
  });
  const pdf = join(home, 'booklet.pdf');
  app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
  let a = app;
  await a.browser.setWindowSize(1366, 768);
  const database = await openProgramDatabase(a);
  db = database;
  await shown(a, '.classroom-page');

  // Repère 18 of 20: its form stands level with it, inside the window.
  await openEditorAt(a);
  await select(a, 'Repère 18');
  const place = () =>
    a.browser.execute(() => {
      const form = document.querySelector('.skill-form')!.getBoundingClientRect();
      const node = document.querySelector('.skills-tree .q-tree__node--selected')!.getBoundingClientRect();
      return { formTop: form.top, formBottom: form.bottom, nodeTop: node.top, height: window.innerHeight };
    });
  await waitFor(async () => {
    const p = await place();
    return p.formTop >= 0 && p.formBottom <= p.height && Math.abs(p.formTop - p.nodeTop) < 48;
  }, 'the form beside Repère 18 and in view');
  await shot(a, 'trust-editor-low-skill.png');

  // Repère 20 up, above Repère 19: the classroom and both pupils.
  await select(a, 'Repère 20');
  await pressUntil(a, 'Monter', async () => (await editorSkills(a)).indexOf('Repère 20') === 18, 'Repère 20 moved up');
  const moved = [...LANDMARKS.slice(0, 18), 'Repère 20', 'Repère 19'];
  await waitFor(async () => (await texts(a, '.q-notification__message')).includes('Compétence déplacée'), 'the notification');
  const order = async (student?: string) =>
    (
      await database.select<{ title: string }>(
        student === undefined
          ? "SELECT title FROM classroom_skill WHERE title LIKE 'Repère%' ORDER BY rowid"
          : "SELECT title FROM student_skill WHERE title LIKE 'Repère%' AND student = (SELECT id FROM student WHERE name = ?1) ORDER BY position",
        student === undefined ? [] : [student],
      )
    ).map((r) => r.title);
  expect(await order()).toEqual(moved);
  expect(await order('Léa')).toEqual(moved);
  expect(await order('Adam')).toEqual(moved);

  // Clicked again, the selected entry lets its form go.
  await clickUntil(a, `${header('Repère 20')}//div[contains(@class,'q-tree__node-header-content')]`, async () => !(await a.browser.$('.skill-form').isExisting()), 'the form gone');

  // The domain's question counts its skills and the pupils with results there; answered "Annuler".
  await select(a, 'Explorer le monde');
  await click(a, '.skill-delete');
  await shown(a, '.confirm-dialog');
  expect(await texts(a, '.confirm-content')).toEqual(['Supprimer « Explorer le monde », ses 22 compétences et les résultats de 1 élève ?']);
  await shot(a, 'trust-editor-delete-question.png');
  await pressUntil(a, 'Annuler', async () => !(await a.browser.$('.confirm-dialog').isExisting()), 'the question closed', "//div[contains(@class,'confirm-dialog')]");
  expect((await database.select('SELECT COUNT(*) AS n FROM classroom_skill'))[0]).toEqual({ n: 28 });

  // After a restart: the editor and the booklet keep the new order.
  await a.stop();
  await db.close();
  db = null;
  await homeLeft(home);
  app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
  a = app;
  await a.browser.setWindowSize(1366, 768);
  await shown(a, '.classroom-page');
  await openEditorAt(a);
  const landmarks = async () => (await editorSkills(a)).filter((t) => t.startsWith('Repère'));
  await waitFor(async () => (await landmarks()).length === 20, 'the tree');
  expect(await landmarks()).toEqual(moved);

  await openPupil(a, 'Léa');
  await openPrintWindow(a);
  await printToPdf(a, pdf);
  const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' });
  expect(text.indexOf('Repère 20')).toBeGreaterThan(-1);
  expect(text.indexOf('Repère 20')).toBeLessThan(text.indexOf('Repère 19'));
}
