// The settings dialog in the real program: the password set, asked at the
// next start and changed only with the old one, the school picture, an
// archived classroom brought back (the data folder's move has a file of its
// own, data-move.test.ts).
// Screenshots of every tab land in TAMAREL_SCREENSHOTS (or the system's
// temporary folder) for a person to look at.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import type { Settings } from '@ui/data/types';
import { writeJpeg } from '../fixtures/pictures';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, fill, openSettings, press, showTab } from './support/interact';
import { preparedHome, shot, shown, texts } from './support/page';
import { stopRelaunched } from './support/relaunch';

let app: RunningApp | null = null;
const removeAfter: string[] = [];

afterEach(async () => {
  await app?.stop();
  app = null;
  await stopRelaunched();
  for (const dir of removeAfter.splice(0)) rmSync(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
});

const sha256 = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex').toUpperCase();
const readJson = (path: string) => JSON.parse(readFileSync(path, 'utf8'));
const readSettings = (folder: string): Settings => readJson(join(folder, 'settings.json'));

const tabLabels = (a: RunningApp) => texts(a, '.settings-tabs .q-tab__label');
const lines = async (a: RunningApp, selector: string) => (await texts(a, selector)).map((t) => t.split(/\n+/));
const dialogGone = (a: RunningApp) => a.browser.execute(() => document.querySelector('.settings-dialog') === null);
const marked = (a: RunningApp, selector: string) =>
  a.browser.execute((s: string) => document.querySelector(s)?.classList.contains('q-field--error') ?? false, selector);

async function save(a: RunningApp): Promise<void> {
  await click(a, '.settings-save');
}

describe('settings', () => {
  it('every tab; a first password, the old one asked to change it, the school name alone, the school picture, an archived classroom back', async () => {
    let archived = '';
    const home = await preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
      const db = await Database.get();
      await db.createClassroom('Les Moyens', 2026, SMALL_MODEL);
      archived = await db.createClassroom('Les Petits', 2025, SMALL_MODEL);
      await db.setClassroomArchiveState(archived, true);
      const folder = DataFolder.getDataPath();
      writeJpeg(join(folder, 'pictures', 'direction.jpg'), 240, 90);
      writeJpeg(join(folder, 'pictures', 'teacher.jpg'), 240, 90);
      // An older settings file: no `password` key at all.
      const settings: Partial<Settings> = {
        ...defaultSettings(),
        directionName: 'M. Martin',
        signatureDirection: 'pictures/direction.jpg',
        teacherName: 'Mme Durand',
        signatureTeacher: 'pictures/teacher.jpg',
        signatureGrayFilter: true,
      };
      delete settings.password;
      await DataFolder.saveSettingsFile(folder, settings as Settings);
    });
    const photo = join(home, 'école.jpg');
    writeJpeg(photo, 1600, 1200);
    app = await startApp({ TAMAREL_DIALOG_ANSWER: photo }, home);
    const a = app;
    const folder = a.configDir;
    await waitFor(async () => (await texts(a, '.side-menu-item')).length === 0 && (await a.browser.$('.main-menu:not(.disabled)').isExisting()), 'the start');

    await openSettings(a);
    expect(await texts(a, '.settings-dialog .dialog-header .text-h6')).toEqual(['Paramètres']);
    await waitFor(async () => (await tabLabels(a)).length === 6, 'the Archives tab');
    expect(await tabLabels(a)).toEqual(['École', 'Signature', 'Synthèse', 'Archives', 'Avancé', 'Sécurité']);
    await shown(a, '.settings-school');
    await shot(a, 'settings-school.png');
    await showTab(a, 'Signature', '.settings-signature');
    await waitFor(async () => (await a.browser.$$('.settings-signature .picture-loader-image.signature-gray').length) === 2, 'greyscale signatures');
    await shot(a, 'settings-signature.png');
    await showTab(a, 'Avancé', '.settings-advanced');
    await shot(a, 'settings-advanced.png');

    // The archived classroom comes back at once: two classrooms, two tabs in the header.
    await showTab(a, 'Archives', '.settings-archive');
    expect(await lines(a, '.archived-classroom')).toEqual([['Les Petits', '2025-2026', 'unarchive']]);
    await shot(a, 'settings-archives.png');
    await click(a, '.archived-classroom .unarchive');
    await waitFor(async () => (await tabLabels(a)).length === 5, 'the Archives tab gone');
    expect(await tabLabels(a)).toEqual(['École', 'Signature', 'Synthèse', 'Avancé', 'Sécurité']);
    await waitFor(async () => (await texts(a, '.classroom-tabs .q-tab')).length === 2, 'the classroom tabs');
    expect(await texts(a, '.classroom-tabs .q-tab')).toEqual(['Les Moyens', 'Les Petits']);

    // A record without `password`: none set, no old password asked.
    await showTab(a, 'Sécurité', '.settings-security');
    expect(await texts(a, '.password-title')).toEqual(['Définir un mot de passe']);
    expect(await a.browser.$('.old-password').isExisting()).toBe(false);
    await shot(a, 'settings-security.png');
    const unsaved = readFileSync(join(folder, 'settings.json'), 'utf8');
    await fill(a, 'Mot de passe', 'Lilas 2026');
    await fill(a, 'Confirmer le mot de passe', 'Lilas 2025');
    await waitFor(() => marked(a, '.password-validation'), 'the confirmation marked');
    await save(a);
    await new Promise((r) => setTimeout(r, 500));
    expect(await dialogGone(a)).toBe(false);
    expect(readFileSync(join(folder, 'settings.json'), 'utf8')).toBe(unsaved);
    await fill(a, 'Confirmer le mot de passe', 'Lilas 2026');
    await save(a);
    await waitFor(() => dialogGone(a), 'the dialog closed');
    await waitFor(async () => (await texts(a, '.q-notification__message')).includes('Paramètres enregistrés.'), 'the confirmation');
    await waitFor(() => readSettings(folder).password.startsWith('pbkdf2-sha256$'), 'the salted hash in settings.json');
    const stored = readSettings(folder).password;
    expect(stored).not.toContain(sha256('Lilas 2026'));
    expect(await a.call('check_password', { password: 'Lilas 2026', stored })).toEqual({ ok: { valid: true, upgraded: null } });
    // The settings and the database are the teacher's alone.
    for (const file of ['settings.json', 'data.sqlite']) expect(statSync(join(folder, file)).mode & 0o777).toBe(0o600);

    // With a password set: a wrong old one is marked, nothing saved.
    await openSettings(a);
    await showTab(a, 'Sécurité', '.settings-security');
    expect(await texts(a, '.password-title')).toEqual(['Changer de mot de passe']);
    await fill(a, 'Ancien mot de passe', 'Lilas 2025');
    await fill(a, 'Mot de passe', 'Tulipe');
    await fill(a, 'Confirmer le mot de passe', 'Tulipe');
    await showTab(a, 'École', '.settings-school');
    await fill(a, "Nom de l'école", 'École des Lilas');
    await save(a);
    await waitFor(() => marked(a, '.old-password'), 'the old password marked');
    await shot(a, 'settings-wrong-old-password.png');
    expect(await dialogGone(a)).toBe(false);
    expect(readSettings(folder)).toMatchObject({ password: stored, schoolName: 'École maternelle' });

    // Only the school name: saved without the old password.
    await press(a, 'Annuler', "//div[contains(@class,'settings-dialog')]");
    await waitFor(() => dialogGone(a), 'the dialog closed');
    await openSettings(a);
    await showTab(a, 'École', '.settings-school');
    await fill(a, "Nom de l'école", 'École des Lilas');
    await save(a);
    await waitFor(() => dialogGone(a), 'the dialog closed');
    await waitFor(() => readSettings(folder).schoolName === 'École des Lilas', 'the school name in settings.json');
    expect(readSettings(folder).password).toBe(stored);

    // Pictures chosen stay in the open dialog, shown at a readable size
    // beside their actions: the school's and both signatures in one opening.
    await openSettings(a);
    await showTab(a, 'Signature', '.settings-signature');
    await fill(a, "Nom de l'enseignant(e)", 'Mme Leroy');
    for (const field of ['signature-direction', 'signature-teacher']) {
      // The bin beside the signature the settings held, then a new one.
      await click(a, `.${field} .picture-loader-beside .picture-loader-delete`);
      await press(a, 'Ajouter une image', `//div[contains(@class,'${field}')]`);
      await waitFor(async () => (await a.browser.$$(`.${field} .picture-loader-image`).length) === 1, `the ${field} shown`);
      expect(await dialogGone(a)).toBe(false);
      expect((await a.browser.$(`.${field} .picture-loader-card`).getSize()).width).toBeGreaterThanOrEqual(240);
    }
    await shot(a, 'settings-signatures.png');
    await showTab(a, 'École', '.settings-school');
    await press(a, 'Ajouter une image', "//div[contains(@class,'school-picture')]");
    await waitFor(async () => (await a.browser.$$('.school-picture .picture-loader-image').length) === 1, 'the school picture shown');
    expect(readSettings(folder).schoolPicture).toBe('');
    await press(a, 'Enregistrer', "//div[contains(@class,'settings-dialog')]");
    await waitFor(() => dialogGone(a), 'the dialog closed');
    await waitFor(() => readSettings(folder).schoolPicture !== '', 'the pictures in settings.json');
    const saved = readSettings(folder);
    expect(saved).toMatchObject({ teacherName: 'Mme Leroy', schoolName: 'École des Lilas', password: stored });
    for (const picture of [saved.schoolPicture, saved.signatureDirection, saved.signatureTeacher]) {
      expect(picture).toMatch(/^pictures\/[0-9a-f-]{36}\.jpg$/);
      expect(existsSync(join(folder, picture))).toBe(true);
    }
    await openSettings(a);
    await waitFor(async () => (await a.browser.$$('.settings-school .picture-loader-image').length) === 1, 'the school picture shown');
    await shot(a, 'settings-school-picture.png');

    // The next start asks for the password.
    await a.stop();
    app = await startApp({}, home);
    await shown(app, '.password-dialog');
  });
});
