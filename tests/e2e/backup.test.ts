// The backups in the real program: the daily copy of the database written
// by a start, "Exporter une sauvegarde" to one zip, a classroom deleted, and
// "Restaurer une sauvegarde" bringing everything back after the relaunch;
// a damaged zip refused with its message and nothing changed; and a start
// stopped by a damaged data.sqlite, mended from the page by the daily copy.
// Screenshots of the panel, the progress and the question land in
// TAMAREL_SCREENSHOTS (or the system's temporary folder).
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { dayOf } from '@ui/data/DataFolder';
import type { Settings } from '@ui/data/types';
import { damage } from '../fixtures/damage';
import { jpegBytes } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startCmd } from '../ui/support/cmdTransport';
import { isRunning, startApp, waitFor, type RunningApp } from './support/app';
import { answerConfirmation, clickUntil, fill, openSettings, pressUntil, showTab } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';
import { homeLeft, instancesIn, relaunchedOn, stopRelaunched } from './support/relaunch';

let app: RunningApp | null = null;
let reader: ProgramDatabase | null = null;
const removeAfter: string[] = [];

afterEach(async () => {
  await app?.stop();
  app = null;
  await reader?.close();
  reader = null;
  await stopRelaunched();
  for (const dir of removeAfter.splice(0)) {
    await homeLeft(dir);
    rmSync(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
});

// Enough picture bytes that the export lasts long enough to be seen.
const PICTURES = 160;
const PICTURE = jpegBytes(1400, 1000);

const sha = (path: string) => createHash('sha256').update(readFileSync(path)).digest('hex');
const today = () => dayOf(new Date());
// Dialogs and notifications slide in: a photograph waits for them to stand still.
const settle = () => new Promise((r) => setTimeout(r, 800));

/** Every file of the folder's pictures (or sound notes) with its digest. */
function pictures(folder: string, media = 'pictures'): Record<string, string> {
  const dir = join(folder, media);
  return Object.fromEntries(readdirSync(dir).sort().map((name) => [name, sha(join(dir, name))]));
}

// The bytes of a sound note: the backup carries them whole and never reads them as sound.
const NOTE = Buffer.concat([Buffer.from('OggS'), Buffer.alloc(40_000, 7)]);
const NOTE_NAME = '0b6f4a52-1c1e-4d7e-9d5a-2f0c6b1e9a11.ogg';

/** Everything the teacher recorded, read from the database as rows. */
async function recorded(db: ProgramDatabase) {
  return {
    classrooms: await db.select('SELECT * FROM classroom ORDER BY id'),
    classroomSkills: await db.select('SELECT * FROM classroom_skill ORDER BY id'),
    students: await db.select('SELECT * FROM student ORDER BY id'),
    results: await db.select('SELECT * FROM student_skill ORDER BY student, id'),
  };
}

/** Two classrooms of one pupil each, a validated result with its picture in each (Zoé's with a sound note), many more pictures, a school name. */
async function filledHome(): Promise<string> {
  return preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
    const db = await Database.get();
    const folder = DataFolder.getDataPath();
    const pupils: [string, string, string][] = [
      ['Les Lilas', 'Zoé', 'dessin-zoe.jpg'],
      ['Les Tulipes', 'Léa', 'dessin-lea.jpg'],
    ];
    mkdirSync(join(folder, 'sons'), { recursive: true });
    writeFileSync(join(folder, 'sons', NOTE_NAME), NOTE);
    for (const [classroomName, pupilName, picture] of pupils) {
      const classroom = await db.createClassroom(classroomName, 2026, SMALL_MODEL);
      const pupil = await db.createStudent(classroom, pupilName);
      const skill = (await db.getStudentSkillsTree(pupil))[0].skills![0].skills![0].id;
      writeFileSync(join(folder, 'pictures', picture), PICTURE);
      await db.updateStudentSkillOptions(pupil, skill, {
        comment: `Bravo ${pupilName}`,
        obtainingMonth: 'Mars',
        valid: true,
        picture: `pictures/${picture}`,
        ...(pupilName === 'Zoé' ? { audio: `sons/${NOTE_NAME}` } : {}),
      });
    }
    for (let i = 0; i < PICTURES; i++) writeFileSync(join(folder, 'pictures', `photo-${String(i).padStart(3, '0')}.jpg`), PICTURE);
    await DataFolder.saveSettingsFile(folder, { ...defaultSettings(), schoolName: 'École des Lilas' } as Settings);
  });
}

const notifications = (a: RunningApp) => texts(a, '.q-notification__message');
const exists = (a: RunningApp, selector: string) => a.browser.$(selector).isExisting();
const classroomTabs = (a: RunningApp) => texts(a, '.classroom-tabs .q-tab');

async function openAdvanced(a: RunningApp): Promise<void> {
  await openSettings(a);
  await showTab(a, 'Avancé', '.settings-advanced');
}

/**
 * Ends the driver of the instance that relaunched itself and the instance a
 * relaunch started, then starts one under a driver on the same home.
 */
async function startDrivenAgain(before: RunningApp, home: string, env: Record<string, string>): Promise<RunningApp> {
  await before.stop();
  await stopRelaunched();
  await waitFor(() => instancesIn(home).every((pid) => !isRunning(pid)), 'the relaunched instance ended');
  return startApp(env, home);
}

describe('backups', () => {
  it('a start copies the database; export, a classroom deleted, a picture and a sound note lost, the settings changed: the restore brings all back', async () => {
    const home = await filledHome();
    const out = mkdtempSync(join(tmpdir(), 'tamarel-export-'));
    removeAfter.push(out, home);
    const zip = join(out, `Tamarel-sauvegarde-${today()}.zip`);
    app = await startApp({ TAMAREL_DIALOG_ANSWER: zip }, home);
    const a = app;
    const folder = a.configDir;
    await waitFor(async () => (await classroomTabs(a)).length === 2, 'the classroom tabs');

    // The start's copy of the database, a sound one.
    const daily = join(folder, 'backups', `data-${today()}.sqlite`);
    await waitFor(() => existsSync(daily), 'the daily copy of the database');
    const cmd = startCmd({ HOME: home });
    try {
      (await import('@ui/host/transport')).setTransport(cmd);
      const { SqlConnection } = await import('@ui/data/SqlConnection');
      const copy = await SqlConnection.open(daily);
      expect(await copy.select('SELECT name FROM classroom ORDER BY name')).toEqual([{ name: 'Les Lilas' }, { name: 'Les Tulipes' }]);
    } finally {
      await cmd.close();
    }

    reader = await openProgramDatabase(a);
    const before = await recorded(reader);
    expect(before.classrooms).toHaveLength(2);
    const picturesBefore = pictures(folder);
    expect(Object.keys(picturesBefore)).toHaveLength(PICTURES + 2);
    const notesBefore = pictures(folder, 'sons');
    expect(Object.keys(notesBefore)).toEqual([NOTE_NAME]);
    const settingsBefore = readFileSync(join(folder, 'settings.json'), 'utf8');

    await openAdvanced(a);
    await shot(a, 'backup-panel.png');
    expect(await texts(a, '.settings-advanced .q-btn .block')).toEqual([
      'DÉPLACER LES DONNÉES',
      'OUVRIR LE RÉPERTOIRE DES DONNÉES',
      'EXPORTER UNE SAUVEGARDE',
      'RESTAURER UNE SAUVEGARDE',
    ]);

    // The export, its progress caught on the way when the machine lets it be seen.
    // Written outside the teacher's home folder: named by its whole path.
    const exported = async () => (await notifications(a)).includes(`Sauvegarde exportée dans ${zip}.`);
    await clickUntil(a, '.export-backup', async () => (await exists(a, '.backup-work')) || exported(), 'the export under way');
    let progressSeen = false;
    await waitFor(async () => {
      const state = await a.browser.execute(() => ({
        value: document.querySelector('.backup-progress')?.getAttribute('aria-valuenow') ?? null,
        moveDisabled: document.querySelector('.move-data')?.hasAttribute('disabled') ?? false,
      }));
      if (state.value !== null && Number(state.value) > 0 && Number(state.value) < 1 && !progressSeen) {
        progressSeen = true;
        expect(state.moveDisabled).toBe(true);
        expect(await texts(a, '.backup-caption')).toEqual(['Export de la sauvegarde en cours…']);
        await shot(a, 'backup-progress.png');
      }
      return exported();
    }, 'the export done');
    if (!progressSeen) console.warn('backup.test: the export ended before its progress could be photographed');
    expect(existsSync(zip)).toBe(true);
    expect(readdirSync(out)).toEqual([`Tamarel-sauvegarde-${today()}.zip`]);
    await waitFor(async () => !(await exists(a, '.backup-progress')), 'the progress gone');

    // A change of the settings, a lost picture and sound note, a deleted classroom.
    await showTab(a, 'École', '.settings-school');
    await fill(a, "Nom de l'école", 'École du Parc');
    await clickUntil(a, '.settings-save', async () => !(await exists(a, '.settings-dialog')), 'the dialog saved');
    await waitFor(() => JSON.parse(readFileSync(join(folder, 'settings.json'), 'utf8')).schoolName === 'École du Parc', 'the settings saved');
    unlinkSync(join(folder, 'pictures', 'dessin-lea.jpg'));
    unlinkSync(join(folder, 'sons', NOTE_NAME));
    await waitFor(async () => (await texts(a, '.classroom-name')).length === 1, 'a classroom page');
    const deleted = (await texts(a, '.classroom-name'))[0];
    await pressUntil(a, 'Supprimer la classe', () => exists(a, '.confirm-dialog'), 'the question');
    await answerConfirmation(a, 'Confirmer');
    await waitFor(async () => (await reader!.select('SELECT name FROM classroom')).length === 1, 'the classroom deleted');
    const afterDelete = await recorded(reader);
    expect(afterDelete.classrooms.map((c) => c.name)).not.toContain(deleted);

    // The restore: checked, asked, then the program starts again on the backup.
    await openAdvanced(a);
    await clickUntil(a, '.restore-backup', () => exists(a, '.confirm-dialog'), 'the question');
    expect(await texts(a, '.confirm-content')).toEqual([
      'Restaurer cette sauvegarde ? Les données actuelles seront conservées dans le dossier « backups ».',
    ]);
    expect(await texts(a, '.confirm-dialog .q-btn')).toEqual(['ANNULER', 'RESTAURER']);
    await settle();
    await shot(a, 'backup-restore-question.png');
    await reader.close();
    reader = null;
    const pid = a.pid()!;
    await answerConfirmation(a, 'Restaurer');
    await relaunchedOn(a, pid, folder);

    // In the files: the recorded data, the lost picture and note, the settings of the day of the export.
    reader = await openProgramDatabase(a);
    expect(await recorded(reader)).toEqual(before);
    expect(pictures(folder)).toEqual(picturesBefore);
    expect(pictures(folder, 'sons')).toEqual(notesBefore);
    expect(readFileSync(join(folder, 'settings.json'), 'utf8')).toBe(settingsBefore);
    // What was there before the restore is kept in "backups".
    const kept = readdirSync(join(folder, 'backups'));
    const keptData = kept.filter((n) => /^data-avant-restauration-.*\.sqlite$/.test(n));
    expect(keptData).toHaveLength(1);
    expect(kept.filter((n) => /^settings-avant-restauration-.*\.json$/.test(n))).toHaveLength(1);
    const keptReader = startCmd({ HOME: home });
    try {
      (await import('@ui/host/transport')).setTransport(keptReader);
      const { SqlConnection } = await import('@ui/data/SqlConnection');
      const previous = await SqlConnection.open(join(folder, 'backups', keptData[0]));
      expect(await previous.select('SELECT * FROM classroom ORDER BY id')).toEqual(afterDelete.classrooms);
    } finally {
      await keptReader.close();
    }
    await reader.close();
    reader = null;

    // On screen, in the program started again under the driver.
    app = await startDrivenAgain(a, home, {});
    const b = app;
    await waitFor(async () => (await classroomTabs(b)).length === 2, 'both classrooms shown');
    expect((await classroomTabs(b)).sort()).toEqual(['Les Lilas', 'Les Tulipes']);
    await openSettings(b);
    await showTab(b, 'École', '.settings-school');
    expect(await b.browser.execute(() => document.querySelector<HTMLTextAreaElement>('.school-name textarea')?.value)).toBe('École des Lilas');
  }, 600000);

  it('a damaged zip is refused with its message: no question, no relaunch, the data folder as it was', async () => {
    const home = await filledHome();
    const out = mkdtempSync(join(tmpdir(), 'tamarel-damaged-'));
    removeAfter.push(out, home);
    const zip = join(out, 'sauvegarde.zip');
    // A sound export, then cut short, as a copy interrupted on a USB stick leaves it.
    const cmd = startCmd({ HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data') });
    try {
      expect(await cmd.call('export_backup', { dataFolder: join(home, 'config', 'fr.tamarel-app'), target: zip })).toBe(true);
    } finally {
      await cmd.close();
    }
    const bytes = readFileSync(zip);
    writeFileSync(zip, bytes.subarray(0, Math.floor(bytes.length * 0.6)));

    app = await startApp({ TAMAREL_DIALOG_ANSWER: zip }, home);
    const a = app;
    const folder = a.configDir;
    await waitFor(async () => (await classroomTabs(a)).length === 2, 'the classroom tabs');
    // The daily copy is written a moment after the start: the folder is taken as it is once it is there.
    await waitFor(() => existsSync(join(folder, 'backups', `data-${today()}.sqlite`)), 'the daily copy of the database');
    const data = sha(join(folder, 'data.sqlite'));
    const picturesBefore = pictures(folder);
    const entries = readdirSync(folder).sort();
    const pid = a.pid()!;

    await openAdvanced(a);
    await clickUntil(a, '.restore-backup', async () => (await notifications(a)).length > 0, 'the message');
    expect(await notifications(a)).toEqual(['La sauvegarde est incomplète ou endommagée.']);
    await settle();
    await shot(a, 'backup-restore-damaged.png');
    expect(await exists(a, '.confirm-dialog')).toBe(false);
    expect(isRunning(pid)).toBe(true);
    expect(sha(join(folder, 'data.sqlite'))).toBe(data);
    expect(pictures(folder)).toEqual(picturesBefore);
    expect(readdirSync(folder).sort()).toEqual(entries);
    // Still at work on its data.
    await pressUntil(a, 'Annuler', async () => !(await exists(a, '.settings-dialog')), 'the dialog closed', "//div[contains(@class,'settings-dialog')]");
    expect(await texts(a, '.classroom-name')).toHaveLength(1);
  }, 300000);
  it('a damaged data.sqlite at start: the page offers the restore, the daily copy takes its place, the damaged file is kept', async () => {
    const home = await preparedHome(async ({ Database }) => {
      const db = await Database.get();
      for (const name of ['Les Lilas', 'Les Tulipes']) await db.createClassroom(name, 2026, SMALL_MODEL);
    });
    removeAfter.push(home);
    const folder = join(home, 'config', 'fr.tamarel-app');
    // Yesterday's daily copy, then the file damaged where its size still looks right.
    const yesterday = new Date();
    yesterday.setDate(yesterday.getDate() - 1);
    const daily = join(folder, 'backups', `data-${dayOf(yesterday)}.sqlite`);
    mkdirSync(join(folder, 'backups'));
    copyFileSync(join(folder, 'data.sqlite'), daily);
    damage(join(folder, 'data.sqlite'), 'scrambled');
    const damaged = readFileSync(join(folder, 'data.sqlite'));

    app = await startApp({ TAMAREL_DIALOG_ANSWER: daily }, home);
    const a = app;
    await shown(a, '.damaged-data .restore-backup');
    expect(await texts(a, '.damaged-data-message')).toEqual([
      `Le fichier de données data.sqlite du dossier «\u00a0${folder}/\u00a0» est endommagé : Tamarel ne peut pas l'utiliser et n'y a rien écrit. ` +
        'Remplacez-le par une sauvegarde, puis relancez Tamarel.',
    ]);
    expect(await a.browser.$('.main-menu').getAttribute('disabled')).not.toBeNull();
    await shown(a, '.lasting-notification');
    await settle();
    await shot(a, 'backup-damaged-start.png');

    await clickUntil(a, '.damaged-data .restore-backup', () => exists(a, '.confirm-dialog'), 'the question');
    expect(await texts(a, '.confirm-content')).toEqual([
      'Restaurer cette sauvegarde ? Les données actuelles seront conservées dans le dossier « backups ».',
    ]);
    await settle();
    await shot(a, 'backup-damaged-start-question.png');
    // Nothing was written to the damaged file meanwhile.
    expect(readFileSync(join(folder, 'data.sqlite')).equals(damaged)).toBe(true);
    const pid = a.pid()!;
    await answerConfirmation(a, 'Restaurer');
    await relaunchedOn(a, pid, folder);

    const kept = readdirSync(join(folder, 'backups')).filter((n) => /^data-avant-restauration-.*\.sqlite$/.test(n));
    expect(kept).toHaveLength(1);
    expect(readFileSync(join(folder, 'backups', kept[0])).equals(damaged)).toBe(true);

    app = await startDrivenAgain(a, home, {});
    const b = app;
    await waitFor(async () => (await classroomTabs(b)).length === 2, 'both classrooms shown');
    expect((await classroomTabs(b)).sort()).toEqual(['Les Lilas', 'Les Tulipes']);
    expect(await exists(b, '.damaged-data')).toBe(false);
  }, 300000);
});
