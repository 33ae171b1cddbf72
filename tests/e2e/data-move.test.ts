// "Déplacer les données" in the real program: a move that takes everything
// along (to another disk when the machine has one), a move killed at each of
// its steps that the next start survives on a whole data folder, a folder of
// the teacher's own files refused, and "Utiliser" on another data folder.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { writeJpeg } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, isRunning, waitFor, type RunningApp } from './support/app';
import { answerConfirmation, click, openSettings, showTab } from './support/interact';
import { preparedHome, shot, shown, texts } from './support/page';
import { homeLeft, relaunchedOn, stopRelaunched } from './support/relaunch';

let app: RunningApp | null = null;
const removeAfter: string[] = [];

afterEach(async () => {
  await app?.stop();
  app = null;
  await stopRelaunched();
  for (const dir of removeAfter.splice(0)) {
    // The web engine's processes outlive the program a moment and still write in its home.
    await homeLeft(dir);
    rmSync(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
});

// A disk other than the one of the program's home, where a rename cannot reach.
const OTHER_DISK = existsSync('/dev/shm') && statSync('/dev/shm').dev !== statSync(tmpdir()).dev ? '/dev/shm' : tmpdir();

const readJson = (path: string) => JSON.parse(readFileSync(path, 'utf8'));
const DAILY_COPY = 'data-2026-01-05.sqlite';

/** A home with one classroom, one pupil, a picture and a daily copy of the database. */
function classroomHome(): Promise<string> {
  return preparedHome(async ({ Database, DataFolder }) => {
    const db = await Database.get();
    const classroom = await db.createClassroom('Les Grands', 2026, SMALL_MODEL);
    await db.createStudent(classroom, 'Zoé');
    const folder = DataFolder.getDataPath();
    writeJpeg(join(folder, 'pictures', 'dessin.jpg'), 120, 80);
    mkdirSync(join(folder, 'backups'), { recursive: true });
    writeFileSync(join(folder, 'backups', DAILY_COPY), 'a daily copy');
  });
}

/** The program shows the teacher's classroom: its pupil in the side menu. */
async function showsTheClassroom(a: RunningApp): Promise<void> {
  await waitFor(async () => (await texts(a, '.side-menu-item')).some((t) => t.includes('Zoé')), 'the pupil Zoé');
}

async function chooseFolder(a: RunningApp): Promise<void> {
  await openSettings(a);
  await showTab(a, 'Avancé', '.settings-advanced');
  await click(a, '.move-data');
}

describe('data move', () => {
  it('takes the database, settings, pictures and backups to the chosen folder; the relaunch and every later start show the classroom', async () => {
    const home = await classroomHome();
    const target = mkdtempSync(join(OTHER_DISK, 'tamarel-moved-'));
    removeAfter.push(home, target);
    app = await startApp({ TAMAREL_DIALOG_ANSWER: target }, home);
    const a = app;
    const old = a.configDir;
    await showsTheClassroom(a);
    const pid = a.pid()!;

    await chooseFolder(a);
    await shown(a, '.confirm-dialog');
    expect(await texts(a, '.confirm-content')).toEqual([
      `Attention, toutes les données vont être déplacées vers le répertoire ${target}. Voulez-vous déplacer l'ensemble des fichiers ?`,
    ]);
    await answerConfirmation(a, 'Déplacer');

    await relaunchedOn(a, pid, target);
    expect(readJson(join(old, 'config.json'))).toEqual({ dataPath: target });
    // The new start may be writing a file under a hidden staged name meanwhile.
    expect(readdirSync(target).filter((n) => !n.startsWith('.')).sort()).toEqual(['backups', 'data.sqlite', 'pictures', 'settings.json']);
    expect(readdirSync(join(target, 'pictures'))).toEqual(['dessin.jpg']);
    expect(readFileSync(join(target, 'backups', DAILY_COPY), 'utf8')).toBe('a daily copy');
    for (const entry of ['data.sqlite', 'settings.json', 'pictures', 'backups']) expect(existsSync(join(old, entry))).toBe(false);

    await a.stop();
    app = null;
    await stopRelaunched();
    app = await startApp({}, home);
    await showsTheClassroom(app);
  });

  it('killed after each of its steps, the next start shows the teacher\'s classroom', async () => {
    for (const step of ['staged', 'verified', 'placed', 'switched']) {
      const home = await classroomHome();
      const target = mkdtempSync(join(OTHER_DISK, 'tamarel-moved-'));
      removeAfter.push(home, target);
      app = await startApp({ TAMAREL_DIALOG_ANSWER: target, TAMAREL_MOVE_STOP_AFTER: step }, home);
      const a = app;
      await showsTheClassroom(a);
      const pid = a.pid()!;
      await chooseFolder(a);
      await shown(a, '.confirm-dialog');
      await answerConfirmation(a, 'Déplacer');
      await waitFor(() => !isRunning(pid), `the program ended after "${step}"`);
      await a.stop();

      // Up to the switch the configuration names the old folder, after it the new one: whole either way.
      const expected = step === 'switched' ? target : a.configDir;
      expect(readJson(join(a.configDir, 'config.json')).dataPath.replace(/\/$/, ''), step).toBe(expected.replace(/\/$/, ''));
      app = await startApp({}, home);
      await showsTheClassroom(app);
      await shot(app, `data-move-killed-${step}.png`);
      await app.stop();
      app = null;
    }
  });

  it('a folder of the teacher\'s own files is refused before any question, and left as it was', async () => {
    const home = await classroomHome();
    const target = mkdtempSync(join(tmpdir(), 'tamarel-photos-'));
    removeAfter.push(home, target);
    mkdirSync(join(target, 'pictures'));
    writeFileSync(join(target, 'pictures', 'vacances.jpg'), 'a photograph');
    writeFileSync(join(target, 'settings.json'), '{}');
    app = await startApp({ TAMAREL_DIALOG_ANSWER: target }, home);
    const a = app;
    await showsTheClassroom(a);

    await chooseFolder(a);
    await waitFor(
      async () =>
        (await texts(a, '.q-notification__message')).includes(
          "Ce dossier contient d'autres fichiers. Choisissez un dossier vide ou un dossier de données Tamarel.",
        ),
      'the refusal',
    );
    await shot(a, 'data-move-refused.png');
    expect(await a.browser.$('.confirm-dialog').isExisting()).toBe(false);
    expect(readdirSync(target).sort()).toEqual(['pictures', 'settings.json']);
    expect(readFileSync(join(target, 'pictures', 'vacances.jpg'), 'utf8')).toBe('a photograph');
    expect(readJson(join(a.configDir, 'config.json')).dataPath).not.toBe(target);
  });

  it('a folder that holds data: "Écraser" or "Utiliser"; "Utiliser" starts again on its data, the old folder untouched', async () => {
    const home = await preparedHome(async ({ Database }) => {
      await (await Database.get()).createClassroom('Ancienne classe', 2025, SMALL_MODEL);
    });
    // Another data folder, as an earlier installation left it.
    const elsewhere = await preparedHome(async ({ Database }) => {
      await (await Database.get()).createClassroom('Nouvelle classe', 2026, SMALL_MODEL);
    });
    removeAfter.push(home, elsewhere);
    const target = join(elsewhere, 'config', 'fr.tamarel-app');
    app = await startApp({ TAMAREL_DIALOG_ANSWER: target }, home);
    const a = app;
    const old = a.configDir;
    await waitFor(async () => (await a.browser.execute(() => location.pathname)) !== '/', 'the classroom page');
    const before = ['data.sqlite', 'settings.json'].map((f) => readFileSync(join(old, f)));
    const pid = a.pid()!;

    await chooseFolder(a);
    await shown(a, '.confirm-dialog');
    expect(await texts(a, '.confirm-content')).toEqual([
      `Attention, des données sont déjà présentes dans le répertoire ${target}. Voulez-vous les écraser ou les utiliser ?`,
    ]);
    expect(await texts(a, '.confirm-dialog .q-btn')).toEqual(['ANNULER', 'ÉCRASER', 'UTILISER']);
    await shot(a, 'settings-overwrite-question.png');
    await answerConfirmation(a, 'Utiliser');

    await relaunchedOn(a, pid, target);
    expect(readJson(join(old, 'config.json'))).toEqual({ dataPath: target });
    expect(['data.sqlite', 'settings.json'].map((f) => readFileSync(join(old, f)))).toEqual(before);
  });
});
