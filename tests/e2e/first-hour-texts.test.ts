// The words a new teacher meets in her first hour, found on the real screens
// (her pupils listed in French order among them):
// the menu's "À propos" box, the settings' tabs and fields, the classroom and
// pupil pages, and the print window (settings written by an earlier version
// included, whose cover label was misspelt).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { startApp, waitFor, type RunningApp } from './support/app';
import { answerConfirmation, button, click, fieldLabelled, fill, openPupil, openSettings, press, quote, showTab } from './support/interact';
import { preparedHome, shot, shown, texts } from './support/page';
import { openPrintWindow } from './support/print';
import { SMALL_MODEL } from '../fixtures/smallModel';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

/** The program's version as the build declares it, the one place it is written. */
const VERSION = /project\(tamarel VERSION ([0-9.]+)/.exec(readFileSync(join(__dirname, '../../CMakeLists.txt'), 'utf8'))![1];

// textContent, not innerText: the toolkit writes button labels in capitals on screen.
const bodyText = (a: RunningApp) => a.browser.execute(() => document.body.textContent ?? '');

async function seen(a: RunningApp, text: string): Promise<void> {
  await waitFor(async () => (await bodyText(a)).includes(text), `the text ${JSON.stringify(text)}`);
}

async function openMenuEntry(a: RunningApp, label: string): Promise<void> {
  await click(a, '.main-menu');
  await click(a, `//div[contains(@class,'menu-entry')][.//div[normalize-space(.)=${quote(label)}]]`);
}

it('shows the mended words on the screens of a first hour', async () => {
  const home = await preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('MS – Les Lapins', 2025, SMALL_MODEL);
    for (const name of ['Zoé', 'Léa', 'Emma', 'Éloïse', 'Louise', 'Adam']) await database.createStudent(classroom, name);
    // An earlier version wrote the cover's year label misspelt.
    const settings = defaultSettings();
    settings.coverItems = settings.coverItems.map((i) => (i.item === 'year' ? { ...i, label: 'Annéee' } : i));
    await DataFolder.saveSettingsFile(DataFolder.getDataPath(), settings);
  });
  app = await startApp({}, home);
  try {
    await walk(app);
  } catch (e) {
    await shot(app, 'first-hour-texts-failure.png').catch(() => undefined);
    throw e;
  }
});

async function walk(a: RunningApp): Promise<void> {

  // The classroom page, its pupils in French order: Éloïse among the E's, Léa before Louise.
  await seen(a, "Ajouter une liste d'élèves");
  await waitFor(async () => (await texts(a, '.side-menu-item')).length === 6, 'the side menu');
  expect(await texts(a, '.side-menu-item')).toEqual(['Adam', 'Éloïse', 'Emma', 'Léa', 'Louise', 'Zoé']);

  // The About box: its title, its sentence and the version of this build.
  await openMenuEntry(a, 'À propos');
  await shown(a, '.about-dialog');
  await seen(a, 'carnets de suivi des apprentissages');
  await seen(a, `Version ${VERSION}`);
  await shot(a, 'about.png');
  await press(a, 'Fermer');

  // The settings: the school's default name, the tab "Avancé", the second password field.
  await openSettings(a);
  const school = await fieldLabelled(a, "Nom de l'école", 0);
  await waitFor(async () => (await school.getValue()) === 'École maternelle', 'the default school name');
  await seen(a, 'Avancé');
  expect(await bodyText(a)).not.toContain('Avancée');
  await showTab(a, 'Sécurité', '.settings-security');
  await seen(a, 'Confirmer le mot de passe');
  await press(a, 'Annuler', "//div[contains(@class,'settings-dialog')]");

  // The pupil page: the filter that finds nothing, and the delete question with « ».
  await openPupil(a, 'Léa');
  await fill(a, 'Filtre', 'zzz');
  await seen(a, 'Aucune compétence trouvée');
  await button(a, "Supprimer l'élève").scrollIntoView({ block: 'center' });
  await press(a, "Supprimer l'élève");
  await seen(a, "Supprimer l'élève « Léa » ?");
  await answerConfirmation(a, 'Annuler');

  // The print window: the models' names and the cover's label mended on screen.
  const { main } = await openPrintWindow(a);
  await click(a, '.select-print-model');
  await seen(a, 'Tuiles chronologiques');
  await seen(a, 'Liste par domaine');
  expect(await bodyText(a)).not.toContain('Liste chronologique');
  await a.browser.keys(['Escape']);
  await seen(a, '2025-2026');
  await click(a, '.cover-settings');
  await shown(a, '.cover-panel');
  await waitFor(async () => (await texts(a, '.cover-item-year')).join() === 'Année', "the cover's year label");
  await shot(a, 'first-hour-cover-panel.png');
  await a.browser.closeWindow();
  await a.browser.switchToWindow(main);
}
