// @vitest-environment happy-dom
// The main window's shell on the real host commands and data files: start-up,
// password gate, tabs and pupil list, settings written back, and the services
// it gives the print window.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { flushPromises } from '@vue/test-utils';
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { Settings } from '@ui/data/types';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { deferred } from '../../support/deferred';
import { MemoryConfigStore } from '../../support/memoryConfigStore';
import type { Host, Mounted } from '../../support/mount';
import { standIn } from '../../support/standIn';

vi.mock('quasar', () => import('../../support/quasarClient'));

const MODEL = SMALL_MODEL;

interface Fixture {
  classrooms: Record<string, string>;
  pupils: Record<string, string>;
}

let cleanup: (() => Promise<void>)[] = [];
afterEach(async () => {
  for (const step of cleanup.reverse()) await step();
  cleanup = [];
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

/** A fresh layer (class-wide state included), as at each start of the program. */
async function freshModules() {
  vi.resetModules();
  const support = await import('../../support/mount');
  return {
    support,
    store: await import('@ui/state/store'),
    bus: await import('@ui/state/bus'),
    Database: (await import('@ui/data/Database')).Database,
    DataFolder: (await import('@ui/data/DataFolder')).DataFolder,
    config: await import('@ui/data/config'),
    constants: await import('@ui/data/constants'),
    App: (await import('@ui/views/shell/App.vue')).default,
  };
}

/**
 * Runs a first start of the data layer in a new home and lets `fill` put data
 * in; the shell is then started afresh on that home.
 */
async function prepare(fill?: (m: Awaited<ReturnType<typeof freshModules>>, fx: Fixture) => Promise<void>) {
  const m = await freshModules();
  const host = m.support.startHost();
  cleanup.push(async () => {
    m.config.cancelDailyBackup();
    await host.idle();
    await host.cmd.close();
  });
  const fixture: Fixture = { classrooms: {}, pupils: {} };
  if (fill) {
    const settings = m.constants.defaultSettings();
    const store = new MemoryConfigStore(settings);
    await m.config.loadConfig(store);
    await fill(m, fixture);
  }
  return { host, fixture };
}

interface Started extends Mounted {
  host: Host;
  m: Awaited<ReturnType<typeof freshModules>>;
  store: ReturnType<Awaited<ReturnType<typeof freshModules>>['store']['useStore']>;
  busEvents: string[];
  appDir: string;
  settingsFile: () => Settings;
  settingsWrites: () => number;
  notifications: () => { message?: string; color?: string }[];
}

async function start(host: Host): Promise<Started> {
  const m = await freshModules();
  m.support.connectHost(host);
  const busEvents: string[] = [];
  const bus = m.bus.useEventBus();
  for (const name of Object.values(m.bus.BusEvent)) bus.on(name, () => busEvents.push(name));
  const mounted = await m.support.mountWithApp(m.App);
  // Quasar's Notify has its functions once installed.
  const notifications = m.support.spyNotifications();
  cleanup.push(async () => (m.config.cancelDailyBackup(), mounted.wrapper.unmount()));
  const store = m.store.useStore();
  const appDir = join(host.cmd.env.XDG_CONFIG_HOME, 'fr.tamarel-app');
  const settingsPath = join(appDir, 'settings.json');
  return {
    ...mounted,
    host,
    m,
    store,
    busEvents,
    appDir,
    settingsFile: () => JSON.parse(readFileSync(settingsPath, 'utf8')),
    settingsWrites: () =>
      host.calls.filter((c) => c.cmd === 'writeFile' && String(c.args.path).endsWith('/settings.json')).length,
    notifications,
  };
}

const until = (check: () => void) => vi.waitFor(check, { timeout: 10000, interval: 20 });
const text = () => document.body.textContent ?? '';
const spinnerShown = () => document.querySelector('.start-spinner') !== null;

/** Makes one skill of a pupil validated, as the pupil page saves it. */
async function validateFirstSkill(m: Awaited<ReturnType<typeof freshModules>>, pupil: string) {
  const db = await m.Database.get();
  const tree = await db.getStudentSkillsTree(pupil);
  const skill = tree[0].skills![0].skills![0];
  await db.updateStudentSkillOptions(pupil, skill.id, { comment: '', obtainingMonth: 'Mars', valid: true, picture: '' });
}

describe('start-up', () => {
  test('a fresh start creates the data folder, writes the settings back and asks for a first classroom', async () => {
    const { host } = await prepare();
    const app = await start(host);
    expect(spinnerShown()).toBe(true);
    await until(() => expect(app.busEvents).toContain('create-classroom'));
    expect(spinnerShown()).toBe(false);
    // The daily copy of the database may be in "backups" already, a moment after the start.
    expect(readdirSync(app.appDir).filter((n) => n !== 'backups').sort()).toEqual(['config.json', 'data.sqlite', 'logs', 'pictures', 'settings.json']);
    expect(app.settingsFile()).toEqual(app.m.constants.defaultSettings());
    // The dialog's code is loaded when it is first asked for.
    await until(() => expect(text()).toContain('Créer une classe'));
    expect(document.querySelector('.classroom-tabs')).toBeNull();
    expect(app.router.currentRoute.value.path).toBe('/');
    // The listeners for the print window are in place.
    for (const event of ['get-print-data', 'save-settings', 'notify-error']) expect(host.events.listening(event)).toBe(true);
  });

  test('a first start whose assistant is closed by its ✕ shows the welcome page, whose button opens the assistant again', async () => {
    const { host } = await prepare();
    const app = await start(host);
    await until(() => expect(document.querySelector('.create-classroom-dialog .dialog-close')).not.toBeNull());
    (document.querySelector('.create-classroom-dialog .dialog-close') as HTMLElement).click();
    await until(() => expect(document.querySelector('.create-classroom-dialog')).toBeNull());
    await until(() => expect(document.querySelector('.welcome-text')?.textContent).toBe('Bienvenue dans Tamarel : commencez par créer votre classe.'));
    const asked = app.busEvents.length;
    (document.querySelector('.welcome-create') as HTMLElement).click();
    await until(() => expect(document.querySelector('.create-classroom-dialog')).not.toBeNull());
    expect(app.busEvents.slice(asked)).toEqual(['create-classroom']);
  });

  test('one classroom: no tabs; its page opens and the side menu lists its pupils by name, chips for validated skills', async () => {
    const { host, fixture } = await prepare(async (m, fx) => {
      const db = await m.Database.get();
      fx.classrooms.a = await db.createClassroom('Petits', 2025, MODEL);
      fx.pupils.zoe = await db.createStudent(fx.classrooms.a, 'Zoé');
      fx.pupils.adam = await db.createStudent(fx.classrooms.a, 'Adam');
      fx.pupils.lea = await db.createStudent(fx.classrooms.a, 'Léa');
      await validateFirstSkill(m, fx.pupils.zoe);
    });
    const app = await start(host);
    await until(() => expect(app.router.currentRoute.value.path).toBe('/' + fixture.classrooms.a));
    expect(app.busEvents).not.toContain('create-classroom');
    expect(document.querySelector('.welcome')).toBeNull();
    expect(document.querySelector('.classroom-tabs')).toBeNull();
    await until(() => expect(document.querySelectorAll('.side-menu-item')).toHaveLength(3));
    const entries = [...document.querySelectorAll('.side-menu-item')].map((e) => e.textContent?.trim());
    expect(entries).toEqual(['Adam', 'Léa', 'Zoé1']);
    expect(document.querySelectorAll('.valid-count')).toHaveLength(1);
    const links = [...document.querySelectorAll('a.side-menu-item')].map((a) => a.getAttribute('href'));
    expect(links[0]).toBe(`/${fixture.classrooms.a}/${fixture.pupils.adam}`);
  });

  test('two classrooms: two tabs in database order, the shown one highlighted, none on a pupil page; the pupil stays highlighted', async () => {
    const { host, fixture } = await prepare(async (m, fx) => {
      const db = await m.Database.get();
      fx.classrooms.b = await db.createClassroom('Moyens', 2025, MODEL);
      fx.classrooms.a = await db.createClassroom('Grands', 2025, MODEL);
      fx.pupils.lea = await db.createStudent(fx.classrooms.b, 'Léa');
    });
    const app = await start(host);
    await until(() => expect(app.router.currentRoute.value.path).toBe('/' + fixture.classrooms.b));
    await until(() => expect(document.querySelectorAll('.classroom-tabs .q-tab')).toHaveLength(2));
    const tabs = () => [...document.querySelectorAll('.classroom-tabs .q-tab')];
    expect(tabs().map((t) => t.textContent?.trim())).toEqual(['Moyens', 'Grands']);
    const active = () => tabs().map((t) => t.classList.contains('q-tab--active'));
    await until(() => expect(active()).toEqual([true, false]));

    await app.router.push(`/${fixture.classrooms.b}/${fixture.pupils.lea}`);
    await until(() => expect(app.store.currentStudent).toBe(fixture.pupils.lea));
    await flushPromises();
    expect(active()).toEqual([false, false]);
    const pupilEntry = () => document.querySelector('.side-menu-item')!;
    expect(pupilEntry().classList.contains('q-item--active')).toBe(true);

    await app.router.push('/' + fixture.classrooms.b);
    await flushPromises();
    expect(active()).toEqual([true, false]);
    expect(pupilEntry().classList.contains('q-item--active')).toBe(true);

    (tabs()[1] as HTMLElement).click();
    await until(() => expect(app.router.currentRoute.value.path).toBe('/' + fixture.classrooms.a));
    await until(() => expect(app.store.currentClassroom).toBe(fixture.classrooms.a));
    await until(() => expect(document.querySelectorAll('.side-menu-item')).toHaveLength(0));
  });

  test('an unknown classroom address hides the side menu', async () => {
    const { host } = await prepare(async (m, fx) => {
      const db = await m.Database.get();
      fx.classrooms.a = await db.createClassroom('Petits', 2025, MODEL);
      await db.createStudent(fx.classrooms.a, 'Léa');
    });
    const app = await start(host);
    await until(() => expect(document.querySelectorAll('.side-menu-item')).toHaveLength(1));
    expect(document.querySelector('aside.q-drawer')!.classList.contains('q-layout--prevent-focus')).toBe(false);
    await app.router.push('/inconnue');
    await until(() => expect(app.store.currentClassroom).toBe(app.m.store.NOT_FOUND));
    await until(() => expect(app.store.students).toEqual([]));
    // Closed, and out of the keyboard's reach.
    await until(() => expect(document.querySelector('aside.q-drawer')!.classList.contains('q-layout--prevent-focus')).toBe(true));
    await until(() =>
      expect(app.notifications()).toContainEqual({ message: "La classe avec l'identifiant inconnue n'existe pas.", color: 'negative' }),
    );
    expect(document.querySelector('#start-page')).not.toBeNull();
  });

  test('a data folder that cannot be used leaves the window waiting, with the message shown', async () => {
    const { host } = await prepare(async (m) => {
      await m.DataFolder.initConfigFile('/nonexistent/tamarel-data');
    });
    const app = await start(host);
    await until(() =>
      expect(app.notifications()).toContainEqual({ message: "Impossible d'initialiser la configuration", color: 'negative' }),
    );
    await flushPromises();
    expect(spinnerShown()).toBe(true);
    expect(app.busEvents).not.toContain('create-classroom');
    // Shown once: the shell does not repeat an error that announced itself.
    expect(app.notifications().filter((n) => n.message?.includes('Impossible'))).toHaveLength(1);
    // A backup would not mend this: none is offered.
    await vi.dynamicImportSettled();
    await flushPromises();
    expect(document.querySelector('.damaged-data')).toBeNull();
  });
});

describe('a damaged data.sqlite', () => {
  const DAMAGED = Buffer.from('pas une base de données\n'.repeat(100));
  const CLOSE = 'plugin:sqlite-store|close';
  const today = () => {
    const now = new Date();
    const two = (n: number) => String(n).padStart(2, '0');
    return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
  };
  const offerShown = () => document.querySelector('.damaged-data') !== null;
  const menuDisabled = () => {
    const menu = document.querySelector('.main-menu')!;
    return menu.hasAttribute('disabled') || menu.classList.contains('disabled');
  };
  const click = (selector: string) => (document.querySelector(selector) as HTMLElement).click();

  /**
   * A data folder with one classroom, a daily copy of its database in
   * "backups", then its data.sqlite damaged; `settings` written if given.
   */
  async function damagedFolder(settings?: (m: Awaited<ReturnType<typeof freshModules>>) => Promise<Settings>) {
    const backup = { path: '', bytes: Buffer.alloc(0) };
    const prepared = await prepare(async (m) => {
      const db = await m.Database.get();
      await db.createClassroom('Petits', 2025, MODEL);
      const folder = m.DataFolder.getDataPath();
      if (settings) await m.DataFolder.saveSettingsFile(folder, await settings(m));
      await db.disconnect();
      // Today's name: the daily copy of this run finds it there and writes no other.
      backup.path = join(folder, 'backups', `data-${today()}.sqlite`);
      mkdirSync(join(folder, 'backups'), { recursive: true });
      backup.bytes = readFileSync(m.Database.getDbFilePath()!);
      writeFileSync(backup.path, backup.bytes);
      writeFileSync(m.Database.getDbFilePath()!, DAMAGED);
    });
    return { ...prepared, backup };
  }

  test('the message stays until closed, no creation is offered, and the page offers "Restaurer une sauvegarde" alone', async () => {
    const { host } = await damagedFolder();
    const app = await start(host);
    const create = vi.mocked((await import('quasar')).Notify.create);
    await until(() => expect(offerShown()).toBe(true));
    const message =
      `Le fichier de données data.sqlite du dossier «\u00a0${app.appDir}/\u00a0» est endommagé : Tamarel ne peut pas l'utiliser et n'y a rien écrit. ` +
      'Remplacez-le par une sauvegarde, puis relancez Tamarel.';
    const lasting = create.mock.calls.map(([options]) => options as { message?: string }).find((o) => o.message === message);
    expect(lasting).toMatchObject({ color: 'negative', timeout: 0, actions: [{ label: 'Fermer' }] });
    expect(document.querySelector('.damaged-data-message')?.textContent).toBe(message);
    expect(document.querySelector('.damaged-data .restore-backup')?.textContent).toContain('Restaurer une sauvegarde');
    expect(spinnerShown()).toBe(false);
    expect(menuDisabled()).toBe(true);
    await flushPromises();
    expect(app.busEvents).not.toContain('create-classroom');
    expect(app.router.currentRoute.value.path).toBe('/');
  });

  test.each([
    { name: 'a cancelled chooser', chosen: () => null, shown: [] as string[] },
    { name: 'a file that is no backup', chosen: (dir: string) => join(dir, 'config.json'), shown: ["Ce fichier n'est pas une sauvegarde de Tamarel."] },
  ])('$name changes nothing and leaves the offer there', async ({ chosen, shown }) => {
    const { host } = await damagedFolder();
    const app = await start(host);
    await until(() => expect(offerShown()).toBe(true));
    const asked = standIn(host.transport, { openDialog: () => chosen(app.appDir), relaunch: () => null });
    const before = readdirSync(join(app.appDir, 'backups'));
    click('.damaged-data .restore-backup');
    await until(() => expect(asked('openDialog')).toHaveLength(1));
    expect(asked('openDialog')[0]).toMatchObject({ options: { folder: join(app.appDir, 'backups') } });
    await host.idle();
    await flushPromises();
    await until(() => expect(app.notifications().filter((n) => n.message?.startsWith('Ce fichier')).map((n) => n.message)).toEqual(shown));
    expect(asked.order(CLOSE, 'restore_backup', 'relaunch')).toEqual([]);
    expect(document.querySelector('.confirm-dialog')).toBeNull();
    expect(readFileSync(join(app.appDir, 'data.sqlite')).equals(DAMAGED)).toBe(true);
    expect(readdirSync(join(app.appDir, 'backups'))).toEqual(before);
    expect(offerShown()).toBe(true);
    expect(document.querySelector('.damaged-data .restore-backup')!.hasAttribute('disabled')).toBe(false);
  });

  test('the daily copy is checked, asked about, then restored in the damaged file\'s place, which is kept, and the program relaunched', async () => {
    const { host, backup } = await damagedFolder();
    const app = await start(host);
    await until(() => expect(offerShown()).toBe(true));
    const checked = deferred<void>();
    const asked = standIn(host.transport, {
      openDialog: () => backup.path,
      check_backup: async (args) => {
        await checked.promise;
        return host.cmd.invoke('check_backup', JSON.stringify(args));
      },
      relaunch: () => new Promise(() => {}),
    });
    click('.damaged-data .restore-backup');
    await until(() => expect(text()).toContain('Vérification de la sauvegarde en cours…'));
    checked.resolve();
    await until(() => expect(document.querySelector('.confirm-dialog')).not.toBeNull());
    expect(document.querySelector('.confirm-content')?.textContent).toBe(
      'Restaurer cette sauvegarde ? Les données actuelles seront conservées dans le dossier « backups ».',
    );
    expect(asked('check_backup')).toEqual([{ path: backup.path }]);
    expect(asked.order(CLOSE, 'restore_backup')).toEqual([]);
    click('.confirm-valid');
    await until(() => expect(asked('relaunch')).toHaveLength(1));
    expect(asked.order('check_backup', CLOSE, 'restore_backup', 'relaunch')).toEqual(['check_backup', CLOSE, 'restore_backup', 'relaunch']);
    expect(asked('restore_backup')).toEqual([{ path: backup.path, dataFolder: app.store.dataPath }]);
    expect(readFileSync(join(app.appDir, 'data.sqlite')).equals(backup.bytes)).toBe(true);
    const kept = readdirSync(join(app.appDir, 'backups')).filter((n) => n.startsWith('data-avant-restauration-'));
    expect(kept).toHaveLength(1);
    expect(readFileSync(join(app.appDir, 'backups', kept[0])).equals(DAMAGED)).toBe(true);
    expect(menuDisabled()).toBe(true);
  });

  test('with a password in the settings, the offer waits for the password', async () => {
    const digest = createHash('sha256').update('sésame', 'utf8').digest('hex').toUpperCase();
    const { host } = await damagedFolder(async (m) => ({ ...m.constants.defaultSettings(), password: digest }));
    const app = await start(host);
    await until(() => expect(text()).toContain('Connexion'));
    await host.idle();
    // The page's code is loaded when first shown: an offer made too early would be there by now.
    await vi.dynamicImportSettled();
    await flushPromises();
    expect(offerShown()).toBe(false);
    expect(menuDisabled()).toBe(true);
    const input = () => document.querySelector<HTMLInputElement>('.password-input input')!;
    input().value = 'faux';
    input().dispatchEvent(new Event('input'));
    click('.password-validate');
    await until(() => expect(document.querySelector('.password-input')!.classList.contains('q-field--error')).toBe(true));
    expect(offerShown()).toBe(false);
    input().value = 'sésame';
    input().dispatchEvent(new Event('input'));
    click('.password-validate');
    await until(() => expect(offerShown()).toBe(true));
    expect(menuDisabled()).toBe(true);
    expect(app.busEvents).not.toContain('create-classroom');
  });
});

describe('password gate', () => {
  test('blocks the start until the right password; a wrong one turns the input red and says so', async () => {
    const digest = async (m: Awaited<ReturnType<typeof freshModules>>, text: string) =>
      (await import('@ui/host/transport')).invoke<string>('get_sha256_hash', { strToHash: text });
    const { host, fixture } = await prepare(async (m, fx) => {
      const db = await m.Database.get();
      fx.classrooms.a = await db.createClassroom('Petits', 2025, MODEL);
      const settings = { ...m.constants.defaultSettings(), password: await digest(m, 'sésame') };
      await m.DataFolder.saveSettingsFile(m.DataFolder.getDataPath(), settings);
    });
    const app = await start(host);
    await until(() => expect(text()).toContain('Connexion'));
    expect(app.busEvents).toContain('show-password');
    const input = () => document.querySelector<HTMLInputElement>('.password-input input')!;
    const field = () => document.querySelector('.password-input')!;
    expect(document.querySelector('.main-menu')!.hasAttribute('disabled') || document.querySelector('.main-menu')!.classList.contains('disabled')).toBe(true);
    await until(() => expect(document.activeElement).toBe(input()));

    input().value = 'faux';
    input().dispatchEvent(new Event('input'));
    input().dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 13, bubbles: true }));
    await until(() => expect(field().classList.contains('q-field--error')).toBe(true));
    await until(() => expect(field().textContent).toContain('Mot de passe incorrect.'));
    expect(spinnerShown()).toBe(true);
    expect(input().value).toBe('faux');
    expect(app.router.currentRoute.value.path).toBe('/');

    input().value = 'sésame';
    input().dispatchEvent(new Event('input'));
    (document.querySelector('.password-validate') as HTMLElement).click();
    await until(() => expect(app.router.currentRoute.value.path).toBe('/' + fixture.classrooms.a));
    expect(app.busEvents).toContain('password-valid');
    expect(spinnerShown()).toBe(false);
    // The bare digest of earlier versions is accepted once, then replaced by the salted form.
    await until(() => expect(String(app.settingsFile().password)).toMatch(/^pbkdf2-sha256\$600000\$/));
    const { checkPassword } = await import('@ui/host/upkeep');
    expect(await checkPassword('sésame', String(app.settingsFile().password))).toEqual({ valid: true, upgraded: null });
  });
});

describe('settings', () => {
  test('each change of the settings record, nested ones included, writes settings.json once', async () => {
    const { host } = await prepare();
    const app = await start(host);
    await until(() => expect(app.busEvents).toContain('create-classroom'));
    await flushPromises();
    const before = app.settingsWrites();

    app.store.setSettings({ ...app.store.settings, schoolName: 'École des Lilas' });
    await until(() => expect(app.settingsFile().schoolName).toBe('École des Lilas'));
    expect(app.settingsWrites()).toBe(before + 1);

    app.store.hideHelp('createClassroom');
    await until(() => expect(app.settingsFile().help).toEqual({ createClassroom: false }));
    expect(app.settingsWrites()).toBe(before + 2);
  });

  test('save-settings takes only the print keys: a password set meanwhile survives', async () => {
    const { host } = await prepare();
    const app = await start(host);
    await until(() => expect(app.busEvents).toContain('create-classroom'));
    // The print window read the settings before the password was set.
    const printWindowCopy = { ...app.store.settings, coverItems: [...app.store.settings.coverItems] };
    app.store.setSettings({ ...app.store.settings, password: 'ABCDEF' });
    await flushPromises();
    const changed = {
      ...printWindowCopy,
      printModel: 'tiles-by-date',
      startPeriod: 'Janvier',
      endPeriod: 'Mai',
      showCover: false,
      showLegend: false,
      showEvaluation: false,
      coverDecoration: 'pict_pencils',
      coverItems: printWindowCopy.coverItems.slice().reverse(),
      schoolName: 'Ancien nom',
    };
    host.events.send('save-settings', changed);
    await until(() => expect(app.settingsFile().printModel).toBe('tiles-by-date'));
    const saved = app.settingsFile();
    expect(saved).toEqual({
      ...app.m.constants.defaultSettings(),
      password: 'ABCDEF',
      printModel: 'tiles-by-date',
      startPeriod: 'Janvier',
      endPeriod: 'Mai',
      showCover: false,
      showLegend: false,
      showEvaluation: false,
      coverDecoration: 'pict_pencils',
      coverItems: app.m.constants.defaultCoverItems().reverse(),
    });
  });
});

describe('services for the print window', () => {
  test('answers get-print-data with the pupil opened last, its own classroom, its tree and the settings', async () => {
    const { host, fixture } = await prepare(async (m, fx) => {
      const db = await m.Database.get();
      fx.classrooms.a = await db.createClassroom('Petits', 2025, MODEL);
      fx.classrooms.b = await db.createClassroom('Grands', 2024, MODEL);
      fx.pupils.lea = await db.createStudent(fx.classrooms.a, 'Léa');
    });
    const app = await start(host);
    await until(() => expect(app.store.currentClassroom).toBe(fixture.classrooms.a));

    // No pupil opened yet, as when the class's booklets open the print
    // window: no answer, and nothing to tell the teacher.
    host.events.send('get-print-data');
    await flushPromises();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(host.events.emitted.filter((e) => e.event === 'print-data')).toEqual([]);
    expect(app.notifications()).toEqual([]);

    await app.router.push(`/${fixture.classrooms.a}/${fixture.pupils.lea}`);
    await until(() => expect(app.store.currentStudent).toBe(fixture.pupils.lea));
    // Another classroom's tab is chosen afterwards: the booklet keeps the pupil's own classroom.
    await app.router.push('/' + fixture.classrooms.b);
    await until(() => expect(app.store.currentClassroom).toBe(fixture.classrooms.b));

    host.events.send('get-print-data');
    await until(() => expect(host.events.emitted.filter((e) => e.event === 'print-data')).toHaveLength(1));
    const data = host.events.emitted.find((e) => e.event === 'print-data')!.payload as Record<string, unknown>;
    const db = await app.m.Database.get();
    expect(data).toEqual({
      student: { id: fixture.pupils.lea, classroom: fixture.classrooms.a, name: 'Léa', evaluation: '', portrait: null, child: fixture.pupils.lea, synthesis: null },
      classroom: { id: fixture.classrooms.a, name: 'Petits', startYear: 2025, archived: 0 },
      skills: JSON.parse(JSON.stringify(await db.getStudentSkillsTree(fixture.pupils.lea))),
      settings: app.m.constants.defaultSettings(),
      dataPath: app.store.dataPath,
    });
    expect(app.store.dataPath).not.toBe('');
  });

  test('every notify-error is shown in the negative colour', async () => {
    const { host } = await prepare();
    const app = await start(host);
    await until(() => expect(host.events.listening('notify-error')).toBe(true));
    host.events.send('notify-error', 'Impression impossible.');
    await until(() => expect(app.notifications()).toContainEqual({ message: 'Impression impossible.', color: 'negative' }));
  });
});

