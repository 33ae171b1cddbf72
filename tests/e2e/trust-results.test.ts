// Nothing a teacher recorded is lost by one click, on the real program at
// 1366 × 768: a pupil's October result with its comment and photo survives a
// February group validation of the whole class of 25, whose "Annuler" puts
// every former result back byte for byte in data.sqlite; a photo removed
// with its bin comes back with "Annuler".
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { writeJpeg } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { choose, click, clickUntil, openPupil, quote } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';

let app: RunningApp | null = null;
let db: ProgramDatabase | null = null;
afterEach(async () => {
  await app?.stop();
  await db?.close();
  app = null;
  db = null;
});

const PUPILS = [
  'Adam', 'Alice', 'Arthur', 'Chloé', 'Emma', 'Gabriel', 'Hugo', 'Inès', 'Jade', 'Jules', 'Léa', 'Léo', 'Louise',
  'Lucas', 'Manon', 'Mila', 'Nathan', 'Noé', 'Paul', 'Raphaël', 'Rose', 'Sacha', 'Tom', 'Victor', 'Zoé',
];
const PHOTO = 'pictures/5d7e2a8c-1b2f-4c3d-9e4f-0a1b2c3d4e5f.jpg';
// As an earlier version wrote it: the members in another order.
const OCTOBER = `{"valid":true,"obtainingMonth":"Octobre","comment":"Photo du puzzle","picture":"${PHOTO}"}`;

/** The notification that reads `message`, as an XPath. */
const notification = (message: string) =>
  `//div[contains(@class,'q-notification')][.//div[contains(@class,'q-notification__message')][normalize-space(.)=${quote(message)}]]`;

const notified = async (a: RunningApp, message: string) => a.browser.$(notification(message)).isExisting();

const treeRow = (a: RunningApp, title: string) =>
  a.browser.$(`//div[contains(@class,'q-tree__node-header')][.//span[normalize-space(.)=${quote(title)}]]`);

it('keeps an October photo through a group validation of the class, undoes it byte for byte, and gives a removed photo back', async () => {
  let classroomId = '';
  const home = await preparedHome(async ({ Database, DataFolder }) => {
    const database = await Database.get();
    classroomId = await database.createClassroom('Les Grands', 2025, SMALL_MODEL);
    for (const name of PUPILS) await database.createStudent(classroomId, name);
    mkdirSync(join(DataFolder.getDataPath(), 'pictures'), { recursive: true });
    writeJpeg(join(DataFolder.getDataPath(), PHOTO), 400, 300);
    const connector = database.getConnector();
    await connector.execute(
      "UPDATE student_skill SET data = ?1 WHERE id = (SELECT id FROM classroom_skill WHERE title = 'Parler') AND student = (SELECT id FROM student WHERE name = 'Léa')",
      [OCTOBER],
    );
    // A result never written since the copy.
    await connector.execute(
      "UPDATE student_skill SET data = NULL WHERE id = (SELECT id FROM classroom_skill WHERE title = 'Parler') AND student = (SELECT id FROM student WHERE name = 'Tom')",
    );
  });
  app = await startApp({}, home);
  const a = app;
  await a.browser.setWindowSize(1366, 768);
  // The page itself, not the window's frame, is 1366 × 768 at most.
  expect(await a.browser.execute(() => [window.innerWidth <= 1366, window.innerHeight <= 768])).toEqual([true, true]);
  const database = await openProgramDatabase(a);
  db = database;
  const [parler] = await database.select<{ id: string }>("SELECT id FROM classroom_skill WHERE title = 'Parler'");
  const stored = async () =>
    Object.fromEntries(
      (
        await database.select<{ name: string; data: string | null }>(
          'SELECT student.name, student_skill.data FROM student_skill JOIN student ON student.id = student_skill.student WHERE student_skill.id = ?1',
          [parler.id],
        )
      ).map((r) => [r.name, r.data]),
    );
  const before = await stored();
  expect(before['Léa']).toBe(OCTOBER);

  // The dialog leaves Léa out and says why.
  await click(a, '.classroom-page .valid-group-skill');
  await shown(a, '.valid-group-skill-dialog');
  await choose(a, '.group-domain', 'Langage');
  await choose(a, '.group-main-skill', 'Oral');
  await choose(a, '.group-skill', 'Parler');
  // The button's text is drawn in capitals.
  const countLabel = async () => (await texts(a, '.toggle-students-choice')).join().toLowerCase();
  await waitFor(async () => (await countLabel()).includes('24 élèves sélectionnés'), 'Léa left out');
  await clickUntil(a, '.toggle-students-choice', () => a.browser.$('.students-select-form').isExisting(), 'the chooser');
  await waitFor(async () => (await texts(a, '.already-validated')).join() === 'déjà validée en Octobre', 'the note beside Léa');
  const lea = `//div[contains(@class,'student-choice')][.//span[normalize-space(.)='Léa']]`;
  expect(await a.browser.$(lea).getAttribute('aria-checked')).toBe('false');
  expect(await texts(a, '.already-count')).toEqual(['1 élève a déjà cette compétence validée']);
  await a.browser.$('.students-select-form').scrollIntoView({ block: 'center' });
  await shot(a, 'trust-group-dialog.png');

  // The whole class in February, Léa included, without a comment or photo.
  await clickUntil(a, '.choose-all', async () => (await countLabel()).includes('25 élèves sélectionnés'), 'the whole class');
  await choose(a, '.valid-group-skill-dialog .result-month', 'Février');
  await click(a, '.group-valid');
  const message = 'La compétence a été validée pour 25 élèves.';
  await waitFor(() => notified(a, message), 'the confirmation');
  const after = await stored();
  expect(JSON.parse(after['Léa']!)).toEqual({
    skillId: parler.id,
    comment: 'Photo du puzzle',
    obtainingMonth: 'Février',
    valid: true,
    picture: PHOTO,
  });
  for (const name of PUPILS) expect(JSON.parse(after[name]!), name).toMatchObject({ valid: true, obtainingMonth: 'Février' });
  await shot(a, 'trust-group-undo.png');

  // "Annuler": every text as it was, NULL included.
  await click(a, `${notification(message)}//button[contains(@class,'undo-action')]`);
  await waitFor(async () => JSON.stringify(await stored()) === JSON.stringify(before), 'every former result back');
  expect(await stored()).toEqual(before);
  await waitFor(() => notified(a, 'Validation de groupe annulée'), 'the undo told');

  // Léa's photo: the bin, then "Annuler" in "Photo retirée".
  await openPupil(a, 'Léa');
  for (const title of ['Langage', 'Oral']) {
    const arrow = treeRow(a, title).$('.q-tree__arrow');
    await arrow.waitForClickable({ timeout: 20000 });
    await arrow.click();
  }
  await click(a, `//div[contains(@class,'q-tree__node-header')][.//span[normalize-space(.)='Parler']]`);
  await shown(a, '.picture-loader-image');
  const picture = async () => JSON.parse((await stored())['Léa']!).picture as string;
  await clickUntil(a, '.picture-loader-delete', async () => (await picture()) === '', 'the photo removed from the result');
  await waitFor(() => notified(a, 'Photo retirée'), 'the notification');
  await click(a, `${notification('Photo retirée')}//button[contains(@class,'undo-action')]`);
  await waitFor(async () => (await picture()) === PHOTO, 'the photo back in the result');
  expect(JSON.parse((await stored())['Léa']!)).toMatchObject({ comment: 'Photo du puzzle', obtainingMonth: 'Octobre', valid: true });
  await shown(a, '.picture-loader-image');
  expect(await texts(a, '.skill-cancel')).toEqual([expect.stringMatching(/annuler la validation/i)]);
});
