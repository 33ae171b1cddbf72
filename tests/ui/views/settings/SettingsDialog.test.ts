// @vitest-environment happy-dom
// The settings dialog on the real data layer: the copy it edits, the save
// and its password rules, archived classrooms brought back, and the data
// folder's move with the chooser, the move and the relaunch stood in for.
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { flushPromises } from '@vue/test-utils';
import { createHash } from 'node:crypto';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { defaultSettings } from '@ui/data/constants';
import type { Settings } from '@ui/data/types';
import { appConfigDir } from '@ui/host/path';
import { BusEvent, useEventBus } from '@ui/state/bus';
import SettingsDialog from '@ui/views/settings/SettingsDialog.vue';
import { writeJpeg } from '../../../fixtures/pictures';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { deferred } from '../../support/deferred';
import { standIn as standInFor } from '../../support/standIn';
import { click, errorsFromNow, pageText, type, useViewsFixture, until, withText, type MountedView } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

// The bare digest of earlier versions, which a stored record may still hold.
const sha256 = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex').toUpperCase();

/** Whether the host finds `password` is the one `stored` keeps, and stored in the salted form. */
async function storedFor(stored: unknown, password: string): Promise<boolean> {
  if (typeof stored !== 'string' || !stored.startsWith('pbkdf2-sha256$')) return false;
  const { checkPassword } = await import('@ui/host/upkeep');
  return (await checkPassword(password, stored)).valid;
}

async function open(settings: Partial<Settings> = {}): Promise<MountedView> {
  const view = await fx().mount(SettingsDialog);
  view.store.setSettings({ ...defaultSettings(), ...settings });
  useEventBus().emit(BusEvent.ShowSettings);
  await until(() => expect(document.querySelector('.settings-dialog')).not.toBeNull());
  await fx().host.idle();
  await flushPromises();
  return view;
}

const tabs = () => [...document.querySelectorAll('.settings-tabs .q-tab')].map((t) => t.textContent?.replace(/^[a-z_]+/, '').trim());

async function showTab(label: string): Promise<void> {
  withText('.settings-tabs .q-tab .q-tab__label', label).click();
  await flushPromises();
}

const dialogOpen = () => document.querySelector('.settings-dialog') !== null;
const marked = (selector: string) => document.querySelector(selector)?.classList.contains('q-field--error') ?? false;

/** Commands the page sends, the ones named in `answers` answered by the test instead of the host. */
const standIn = (answers: Parameters<typeof standInFor>[1]) => standInFor(fx().host.transport, answers);

/** The errors shown since the case began. */
let errors: () => unknown[] = () => [];
beforeEach(() => {
  errors = errorsFromNow(fx().host);
});

describe('opening', () => {
  test('edits a copy taken at each opening: "Annuler" keeps the store as it was; "Archives" only with archived classrooms', async () => {
    const view = await open({ schoolName: 'École des Lilas', teacherName: 'Mme Durand' });
    expect(tabs()).toEqual(['École', 'Signature', 'Synthèse', 'Avancé', 'Sécurité']);
    expect(document.querySelector<HTMLInputElement>('.school-name textarea, .school-name input')?.value).toBe('École des Lilas');
    type('.school-name', '');
    await flushPromises();
    expect(marked('.school-name')).toBe(true);
    expect(pageText()).toContain('Le nom ne peut pas être vide');
    click('.settings-cancel');
    await until(() => expect(dialogOpen()).toBe(false));
    expect(view.store.settings.schoolName).toBe('École des Lilas');

    const archived = await fx().database.createClassroom('Les Anciens', 2023, SMALL_MODEL);
    await fx().database.setClassroomArchiveState(archived, true);
    view.store.setSettings({ ...view.store.settings, schoolName: 'École du Parc' });
    useEventBus().emit(BusEvent.ShowSettings);
    await until(() => expect(tabs()).toEqual(['École', 'Signature', 'Synthèse', 'Archives', 'Avancé', 'Sécurité']));
    expect(document.querySelector<HTMLInputElement>('.school-name textarea, .school-name input')?.value).toBe('École du Parc');
  });

  test('the signatures are shown in greyscale while the copy says so', async () => {
    const folder = (await appConfigDir()) + 'pictures';
    mkdirSync(folder, { recursive: true });
    writeJpeg(join(folder, 'sig.jpg'), 40, 20);
    await open({ signatureDirection: 'pictures/sig.jpg', signatureTeacher: 'pictures/sig.jpg' });
    await showTab('Signature');
    const gray = () => document.querySelectorAll('.picture-loader-image.signature-gray').length;
    expect(document.querySelectorAll('.picture-loader-image').length).toBe(2);
    expect(gray()).toBe(0);
    click('.signature-gray-filter');
    await flushPromises();
    expect(gray()).toBe(2);
  });
});

describe('saving', () => {
  test('a first password is stored as its upper-case SHA-256 digest, with the other changes, and the dialog closes', async () => {
    const view = await open({ password: undefined } as unknown as Partial<Settings>);
    await showTab('Sécurité');
    expect(pageText()).toContain('Définir un mot de passe');
    expect(document.querySelector('.old-password')).toBeNull();
    type('.new-password', 'Élodie-42');
    type('.password-validation', 'Élodie-4');
    await flushPromises();
    expect(marked('.password-validation')).toBe(true);
    expect(document.querySelector('.password-validation')?.textContent).toContain('Les deux mots de passe sont différents.');
    click('.settings-save');
    await fx().host.idle();
    await flushPromises();
    expect(dialogOpen()).toBe(true);
    expect(view.store.settings.password).toBeUndefined();
    expect(errors()).toEqual([]);

    type('.password-validation', 'Élodie-42');
    await flushPromises();
    expect(pageText()).not.toContain('Les deux mots de passe sont différents.');
    await showTab('École');
    type('.school-name', 'École des Lilas');
    click('.settings-save');
    await until(() => expect(dialogOpen()).toBe(false));
    expect(await storedFor(view.store.settings.password, 'Élodie-42')).toBe(true);
    expect(await storedFor(view.store.settings.password, 'Élodie-4')).toBe(false);
    expect(view.store.settings.schoolName).toBe('École des Lilas');
  });

  test('with a password set: a wrong old one is marked and nothing saved; other changes alone save without it, confirmed', async () => {
    const view = await open({ password: sha256('ancien') });
    await showTab('Sécurité');
    expect(pageText()).toContain('Changer de mot de passe');
    type('.old-password', 'ancient');
    type('.new-password', 'nouveau');
    type('.password-validation', 'nouveau');
    await showTab('Signature');
    type('.teacher-name', 'Mme Durand');
    click('.settings-save');
    // The dialog turns to the entries that stopped the save.
    await until(() => expect(marked('.old-password')).toBe(true));
    expect(document.querySelector('.old-password')?.textContent).toContain('Mot de passe incorrect.');
    expect(dialogOpen()).toBe(true);
    expect(view.store.settings).toMatchObject({ password: sha256('ancien'), teacherName: '' });
    expect(errors()).toEqual([]);
    expect(view.notifications()).toEqual([]);

    type('.new-password', '');
    type('.password-validation', '');
    click('.settings-save');
    await until(() => expect(dialogOpen()).toBe(false));
    expect(view.store.settings).toMatchObject({ password: sha256('ancien'), teacherName: 'Mme Durand' });
    expect(view.notifications()).toEqual([{ message: 'Paramètres enregistrés.', color: 'secondary' }]);

    // Opened again: empty entries, no mark; the right old password changes it.
    useEventBus().emit(BusEvent.ShowSettings);
    await until(() => expect(dialogOpen()).toBe(true));
    await showTab('Sécurité');
    expect(marked('.old-password')).toBe(false);
    type('.old-password', 'ancien');
    type('.new-password', 'nouveau');
    type('.password-validation', 'nouveau');
    click('.settings-save');
    await until(() => expect(dialogOpen()).toBe(false));
    expect(await storedFor(view.store.settings.password, 'nouveau')).toBe(true);
  });

  test('pictures chosen stay in the open dialog, shown beside their actions, until "Enregistrer" saves them with the rest', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'tamarel-school-'));
    const files = ['école.jpg', 'direction.jpg', 'enseignante.jpg'].map((name) => join(folder, name));
    for (const file of files) writeJpeg(file, 64, 48);
    const answers = [...files];
    standIn({ openDialog: () => answers.shift() ?? '' });
    const view = await open();
    type('.school-name', 'École des Lilas');
    click('.school-picture .picture-loader-add');
    await until(() => expect(document.querySelector('.school-picture .picture-loader-image')).not.toBeNull());
    await showTab('Signature');
    click('.signature-direction .picture-loader-add');
    await until(() => expect(document.querySelector('.signature-direction .picture-loader-image')).not.toBeNull());
    click('.signature-teacher .picture-loader-add');
    await until(() => expect(document.querySelector('.signature-teacher .picture-loader-image')).not.toBeNull());
    // Still open, nothing saved yet; the actions stand beside each picture, not over it.
    expect(dialogOpen()).toBe(true);
    expect(view.store.settings).toMatchObject({ schoolName: 'École maternelle', schoolPicture: '', signatureDirection: '', signatureTeacher: '' });
    for (const field of ['.signature-direction', '.signature-teacher']) {
      expect(document.querySelector(`${field} .picture-loader-beside .picture-loader-delete`)).not.toBeNull();
      expect(document.querySelector(`${field} .picture-loader-strip`)).toBeNull();
    }

    expect(document.querySelector('.settings-save .q-btn__content')?.textContent).toContain('Enregistrer');
    click('.settings-save');
    await until(() => expect(dialogOpen()).toBe(false));
    const saved = view.store.settings;
    expect(saved.schoolName).toBe('École des Lilas');
    for (const picture of [saved.schoolPicture, saved.signatureDirection, saved.signatureTeacher]) {
      expect(picture).toMatch(/^pictures\/[0-9a-f-]{36}\.jpg$/);
    }
    expect(new Set([saved.schoolPicture, saved.signatureDirection, saved.signatureTeacher]).size).toBe(3);
  });
});

describe('archived classrooms', () => {
  test('restoring one brings it back into the store at once; the tab goes with the last one', async () => {
    const db = fx().database;
    const active = await db.createClassroom('Les Moyens', 2026, SMALL_MODEL);
    const old = [await db.createClassroom('Les Petits', 2024, SMALL_MODEL), await db.createClassroom('Les Grands', 2025, SMALL_MODEL)];
    for (const id of old) await db.setClassroomArchiveState(id, true);
    const view = await open();
    await view.store.updateClassrooms();
    await showTab('Archives');
    const items = () => [...document.querySelectorAll('.archived-classroom')].map((i) => i.textContent?.replace('unarchive', '').trim());
    expect(items()).toEqual(['Les Petits2024-2025', 'Les Grands2025-2026']);

    document.querySelectorAll<HTMLElement>('.archived-classroom .unarchive')[0].click();
    await until(() => expect(items()).toEqual(['Les Grands2025-2026']));
    expect(view.store.classrooms.map((c) => c.id)).toEqual([active, old[0]]);

    click('.archived-classroom .unarchive');
    await until(() => expect(tabs()).toEqual(['École', 'Signature', 'Synthèse', 'Avancé', 'Sécurité']));
    expect(view.store.classrooms.map((c) => c.id).sort()).toEqual([active, ...old].sort());
    expect(pageText()).toContain("Nom de l'école");
    expect(dialogOpen()).toBe(true);
  });
});

describe('the data folder', () => {
  const config = async () => JSON.parse(readFileSync(join(await appConfigDir(), 'config.json'), 'utf8'));

  test('"Ouvrir le répertoire des données" shows the database file', async () => {
    const asked = standIn({ show_in_folder: () => null });
    const view = await open();
    await showTab('Avancé');
    click('.show-data-folder');
    await until(() => expect(asked('show_in_folder')).toEqual([{ path: join(view.store.dataPath, 'data.sqlite') }]));
  });

  test.each([
    { name: 'a cancelled chooser', chosen: () => null },
    { name: 'the current folder, with or without its final separator', chosen: (dataPath: string) => dataPath.replace(/\/$/, '') },
  ])('$name changes nothing', async ({ chosen }) => {
    const view = await open();
    const asked = standIn({ openDialog: () => chosen(view.store.dataPath), move_data: () => true, relaunch: () => null });
    const before = await config();
    await showTab('Avancé');
    click('.move-data');
    await until(() => expect(asked('openDialog')).toEqual([{ options: { multiple: false, directory: true } }]));
    await fx().host.idle();
    await flushPromises();
    expect(document.querySelector('.confirm-dialog')).toBeNull();
    expect(asked('move_data')).toEqual([]);
    expect(await config()).toEqual(before);
  });

  const FOREIGN = "Ce dossier contient d'autres fichiers. Choisissez un dossier vide ou un dossier de données Tamarel.";
  const configFile = async () => join(await appConfigDir(), 'config.json');

  // The move itself is the host's, tested on its own: here it is stood in,
  // as a real one would take the fixture's shared data folder away.
  test('an empty folder: asked "Déplacer", then moved by the host, told which "config.json" to switch, and the program relaunched', async () => {
    const target = mkdtempSync(join(tmpdir(), 'tamarel-target-'));
    let answerMove: (v: boolean) => void = () => {};
    const view = await open();
    const asked = standIn({
      openDialog: () => target,
      move_data: () => new Promise((done) => (answerMove = done)),
      relaunch: () => new Promise(() => {}),
    });
    const dataPath = view.store.dataPath;
    await showTab('Avancé');
    click('.move-data');
    await until(() => expect(document.querySelector('.confirm-dialog')).not.toBeNull());
    expect(document.querySelector('.confirm-content')?.textContent).toBe(
      `Attention, toutes les données vont être déplacées vers le répertoire ${target}. Voulez-vous déplacer l'ensemble des fichiers ?`,
    );
    expect([...document.querySelectorAll('.confirm-dialog .q-btn')].map((b) => b.textContent?.trim())).toEqual(['Annuler', 'Déplacer']);
    click('.confirm-valid');
    await until(async () =>
      expect(asked('move_data')).toEqual([{ srcFolder: dataPath, targetFolder: target, configFile: await configFile() }]),
    );
    // Under way: said, and the dialog cannot be left.
    await until(() => expect(pageText()).toContain('Déplacement des données en cours…'));
    expect(document.querySelector('.settings-dialog .dialog-close')).toBeNull();
    expect(asked('relaunch')).toEqual([]);
    answerMove(true);
    await until(() => expect(asked('relaunch')).toHaveLength(1));
    expect(view.store.dataPath).toBe(target);
  });

  test('a move that fails shows the host\'s text and relaunches nothing', async () => {
    const target = mkdtempSync(join(tmpdir(), 'tamarel-target-'));
    const view = await open();
    const asked = standIn({ openDialog: () => target, move_data: () => Promise.reject('Espace disque insuffisant'), relaunch: () => null });
    const before = await config();
    await showTab('Avancé');
    click('.move-data');
    await until(() => expect(document.querySelector('.confirm-dialog')).not.toBeNull());
    click('.confirm-valid');
    await until(() => expect(view.notifications().map((n) => n.message)).toEqual(['Espace disque insuffisant']));
    expect(asked('relaunch')).toEqual([]);
    expect(await config()).toEqual(before);
    expect(pageText()).not.toContain('Déplacement des données en cours…');
    expect(dialogOpen()).toBe(true);
    expect(view.store.dataPath).not.toBe(target);
  });

  test.each([
    { name: 'the teacher\'s photographs in a pictures folder', files: ['pictures/vacances.jpg'] },
    { name: 'a settings.json beside the teacher\'s letter', files: ['settings.json', 'lettre.odt'] },
    { name: 'a database beside a foreign file', files: ['data.sqlite', 'notes.txt'] },
  ])('a folder holding other files ($name) is refused before any question', async ({ files }) => {
    const target = mkdtempSync(join(tmpdir(), 'tamarel-target-'));
    for (const file of files) {
      mkdirSync(join(target, file, '..'), { recursive: true });
      writeFileSync(join(target, file), 'mine');
    }
    const view = await open();
    const asked = standIn({ openDialog: () => target, relaunch: () => null });
    await showTab('Avancé');
    click('.move-data');
    await until(() => expect(view.notifications().map((n) => n.message)).toEqual([FOREIGN]));
    expect(document.querySelector('.confirm-dialog')).toBeNull();
    expect(asked('move_data')).toEqual([]);
    for (const file of files) expect(readFileSync(join(target, file), 'utf8')).toBe('mine');
  });

  test.each(['data.sqlite', 'data.json'])(
    'a folder holding a %s: "Annuler", "Écraser" or "Utiliser"; "Utiliser" points config.json at it and relaunches',
    async (file) => {
      const target = mkdtempSync(join(tmpdir(), 'tamarel-target-'));
      writeFileSync(join(target, file), '');
      const view = await open();
      const asked = standIn({ openDialog: () => target, move_data: () => true, relaunch: () => new Promise(() => {}) });
      const dataPath = view.store.dataPath;
      await showTab('Avancé');
      click('.move-data');
      await until(() => expect(document.querySelector('.confirm-dialog')).not.toBeNull());
      expect(document.querySelector('.confirm-content')?.textContent).toBe(
        `Attention, des données sont déjà présentes dans le répertoire ${target}. Voulez-vous les écraser ou les utiliser ?`,
      );
      expect([...document.querySelectorAll('.confirm-dialog .q-btn')].map((b) => b.textContent?.trim())).toEqual([
        'Annuler',
        'Écraser',
        'Utiliser',
      ]);
      click('.confirm-valid');
      await until(() => expect(asked('relaunch')).toHaveLength(1));
      expect(asked('move_data')).toEqual([]);
      expect(await config()).toEqual({ dataPath: target });
      expect(view.store.dataPath).toBe(dataPath);
    },
  );

  test('"Écraser" moves the data over the folder\'s own', async () => {
    const target = mkdtempSync(join(tmpdir(), 'tamarel-target-'));
    writeFileSync(join(target, 'data.sqlite'), '');
    const view = await open();
    const asked = standIn({ openDialog: () => target, move_data: () => true, relaunch: () => new Promise(() => {}) });
    const dataPath = view.store.dataPath;
    await showTab('Avancé');
    click('.move-data');
    await until(() => expect(document.querySelector('.confirm-other')).not.toBeNull());
    click('.confirm-other');
    await until(() => expect(asked('relaunch')).toHaveLength(1));
    expect(asked('move_data')).toEqual([{ srcFolder: dataPath, targetFolder: target, configFile: await configFile() }]);
  });
});

describe('backups', () => {
  const CLOSE = 'plugin:sqlite-store|close';
  const OPEN = 'plugin:sqlite-store|open';
  const today = () => {
    const now = new Date();
    const two = (n: number) => String(n).padStart(2, '0');
    return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
  };
  const disabled = (selector: string) => document.querySelector(selector)?.hasAttribute('disabled') ?? false;
  const bar = () => document.querySelector('.backup-progress');
  const messages = (view: MountedView) => view.notifications().map((n) => [n.message, n.color]);

  async function openAdvanced(): Promise<MountedView> {
    const view = await open();
    await showTab('Avancé');
    return view;
  }

  test('export: the chooser proposes the day\'s name; a cancel does nothing', async () => {
    const asked = standIn({ saveDialog: () => null, export_backup: () => true });
    const view = await openAdvanced();
    click('.export-backup');
    await until(() =>
      expect(asked('saveDialog')).toEqual([
        { options: { defaultName: `Tamarel-sauvegarde-${today()}.zip`, filters: [{ name: 'Sauvegarde de Tamarel', extensions: ['zip'] }] } },
      ]),
    );
    await fx().host.idle();
    await flushPromises();
    expect(asked('export_backup')).toEqual([]);
    expect(bar()).toBeNull();
    expect(view.notifications()).toEqual([]);
  });

  test('export: the bar follows "backup-progress", the other actions wait, then the file is named from the home folder', async () => {
    const answer = deferred<boolean>();
    const target = join(fx().host.cmd.env.HOME, 'Documents', 'Tamarel-sauvegarde-2026-12-16.zip');
    const asked = standIn({ saveDialog: () => target, export_backup: () => answer.promise });
    const view = await openAdvanced();
    click('.export-backup');
    await until(() => expect(asked('export_backup')).toEqual([{ dataFolder: view.store.dataPath, target }]));
    // Listening began before the export was asked for.
    expect(asked.order('listen', 'export_backup')).toEqual(['listen', 'export_backup']);
    await until(() => expect(pageText()).toContain('Export de la sauvegarde en cours…'));
    expect(bar()?.getAttribute('aria-valuenow')).toBeNull();
    for (const selector of ['.move-data', '.show-data-folder', '.restore-backup', '.settings-save', '.settings-cancel']) {
      expect(disabled(selector), selector).toBe(true);
    }
    expect(document.querySelector('.settings-dialog .dialog-close')).toBeNull();

    fx().host.events.send('backup-progress', { done: 3, total: 12 });
    await until(() => expect(bar()?.getAttribute('aria-valuenow')).toBe('0.25'));
    fx().host.events.send('backup-progress', { done: 12, total: 12 });
    await until(() => expect(bar()?.getAttribute('aria-valuenow')).toBe('1'));

    answer.resolve(true);
    await until(() =>
      expect(messages(view)).toEqual([['Sauvegarde exportée dans Documents/Tamarel-sauvegarde-2026-12-16.zip.', 'secondary']]),
    );
    expect(bar()).toBeNull();
    expect(disabled('.move-data')).toBe(false);
    expect(fx().host.events.listening('backup-progress')).toBe(false);
    expect(dialogOpen()).toBe(true);
  });

  test('export: a failure shows its message, and the panel is usable again', async () => {
    standIn({ saveDialog: () => '/tmp/classe.zip', export_backup: () => Promise.reject("Espace disque insuffisant : la sauvegarde n'a pas été écrite.") });
    const view = await openAdvanced();
    click('.export-backup');
    await until(() => expect(messages(view)).toEqual([["Espace disque insuffisant : la sauvegarde n'a pas été écrite.", 'negative']]));
    expect(bar()).toBeNull();
    expect(disabled('.export-backup')).toBe(false);
    expect(fx().host.events.listening('backup-progress')).toBe(false);
  });

  test.each([
    { name: 'a cancelled chooser does nothing', chosen: null, check: () => true, shown: [] as unknown[][] },
    {
      name: 'a file that fails the check shows its message, and the database stays open',
      chosen: '/tmp/autre.zip',
      check: () => Promise.reject("Ce fichier n'est pas une sauvegarde de Tamarel."),
      shown: [["Ce fichier n'est pas une sauvegarde de Tamarel.", 'negative']],
    },
  ])('restore: $name', async ({ chosen, check, shown }) => {
    const asked = standIn({ openDialog: () => chosen, check_backup: check, restore_backup: () => true, relaunch: () => null });
    const view = await openAdvanced();
    click('.restore-backup');
    await until(() =>
      expect(asked('openDialog')).toEqual([
        {
          options: {
            multiple: false,
            filters: [{ name: 'Sauvegardes de Tamarel', extensions: ['zip', 'sqlite'] }],
            // Opened where the daily copies are.
            folder: join(view.store.dataPath, 'backups'),
          },
        },
      ]),
    );
    await fx().host.idle();
    await until(() => expect(messages(view)).toEqual(shown));
    expect(asked('check_backup')).toEqual(chosen === null ? [] : [{ path: chosen }]);
    expect(document.querySelector('.confirm-dialog')).toBeNull();
    expect(asked.order(CLOSE, 'restore_backup', 'relaunch')).toEqual([]);
    expect(disabled('.restore-backup')).toBe(false);
    expect(await fx().database.getClassrooms()).toEqual([]);
  });

  test('restore: checked, asked, "Annuler" keeps everything; "Restaurer" closes the database, restores, then relaunches', async () => {
    const checked = deferred<boolean>();
    const restored = deferred<boolean>();
    const asked = standIn({
      openDialog: () => '/tmp/classe.zip',
      check_backup: () => checked.promise,
      restore_backup: () => restored.promise,
      relaunch: () => new Promise(() => {}),
    });
    const view = await openAdvanced();
    click('.restore-backup');
    await until(() => expect(pageText()).toContain('Vérification de la sauvegarde en cours…'));
    expect(disabled('.export-backup')).toBe(true);
    checked.resolve(true);
    await until(() => expect(document.querySelector('.confirm-dialog')).not.toBeNull());
    expect(document.querySelector('.confirm-content')?.textContent).toBe(
      'Restaurer cette sauvegarde ? Les données actuelles seront conservées dans le dossier « backups ».',
    );
    expect([...document.querySelectorAll('.confirm-dialog .q-btn')].map((b) => b.textContent?.trim())).toEqual(['Annuler', 'Restaurer']);
    click('.confirm-cancel');
    await until(() => expect(document.querySelector('.confirm-dialog')).toBeNull());
    expect(asked.order(CLOSE, 'restore_backup')).toEqual([]);

    click('.restore-backup');
    await until(() => expect(document.querySelector('.confirm-valid')).not.toBeNull());
    click('.confirm-valid');
    await until(() => expect(asked('restore_backup')).toEqual([{ path: '/tmp/classe.zip', dataFolder: view.store.dataPath }]));
    expect(asked.order(CLOSE, 'restore_backup', 'relaunch')).toEqual([CLOSE, 'restore_backup']);
    await until(() => expect(pageText()).toContain('Restauration de la sauvegarde en cours…'));
    expect(document.querySelector('.settings-dialog .dialog-close')).toBeNull();
    restored.resolve(true);
    await until(() => expect(asked('relaunch')).toHaveLength(1));
    expect(asked.order(CLOSE, 'restore_backup', 'relaunch', OPEN)).toEqual([CLOSE, 'restore_backup', 'relaunch']);
    expect(view.notifications()).toEqual([]);
    // The stood-in relaunch never ends this run: the next case needs the database.
    await fx().database.reconnect();
  });

  test('restore: a failure shows its message and the same database is opened again', async () => {
    const classroom = await fx().database.createClassroom('Les Moyens', 2026, SMALL_MODEL);
    const asked = standIn({
      openDialog: () => '/tmp/classe.zip',
      check_backup: () => true,
      restore_backup: () => Promise.reject('La sauvegarde est incomplète ou endommagée.'),
      relaunch: () => null,
    });
    const view = await openAdvanced();
    click('.restore-backup');
    await until(() => expect(document.querySelector('.confirm-valid')).not.toBeNull());
    click('.confirm-valid');
    await until(() => expect(messages(view)).toEqual([['La sauvegarde est incomplète ou endommagée.', 'negative']]));
    await until(() => expect(asked.order(CLOSE, 'restore_backup', OPEN)).toEqual([CLOSE, 'restore_backup', OPEN]));
    expect(asked('relaunch')).toEqual([]);
    await until(() => expect(disabled('.restore-backup')).toBe(false));
    expect((await fx().database.getClassrooms()).map((c) => c.id)).toEqual([classroom]);
    expect(dialogOpen()).toBe(true);
  });
});
