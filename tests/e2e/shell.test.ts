// The main window's shell in the real program: start-up on a fresh or a
// prepared data folder, password gate, classroom tabs, pupil list, help
// banner, update notice. Screenshots land in TAMAREL_SCREENSHOTS (or the
// system's temporary folder) for a person to look at.
import { createHash } from 'node:crypto';
import { createServer, type Server } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import type { Settings } from '@ui/data/types';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { preparedHome, shot, shown, texts } from './support/page';

const MODEL = SMALL_MODEL;

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

const configDir = (a: RunningApp) => a.configDir;
const readSettings = (a: RunningApp): Settings => JSON.parse(readFileSync(join(configDir(a), 'settings.json'), 'utf8'));

describe('shell', () => {
  it('starts afresh on the classroom creation request, with Roboto and drawn icons; hiding the help banner rewrites settings.json', async () => {
    app = await startApp();
    await shown(app, '.create-classroom-dialog');
    expect(await app.browser.$('.create-classroom-dialog').getText()).toContain('Créer une classe');
    expect(await texts(app, '.app-title')).toEqual(['Tamarel']);
    expect(await app.browser.$('.classroom-tabs').isExisting()).toBe(false);

    const fonts = await app.browser.executeAsync((done: (r: unknown) => void) => {
      void document.fonts.ready.then(() => {
        const icon = document.querySelector('.main-menu .q-icon') as HTMLElement;
        done({
          roboto: document.fonts.check('16px Roboto'),
          icons: document.fonts.check('24px "Material Icons"'),
          family: getComputedStyle(document.body).fontFamily,
          // A ligature drawn as a glyph is one icon wide; as text, "menu" is wider.
          iconWidth: icon.getBoundingClientRect().width,
        });
      });
    });
    expect(fonts).toMatchObject({ roboto: true, icons: true });
    expect((fonts as { family: string }).family).toMatch(/^Roboto/);
    expect((fonts as { iconWidth: number }).iconWidth).toBeLessThanOrEqual(30);
    await shot(app, 'fresh-start.png');

    expect(readSettings(app).help).toEqual({});
    await app.browser.$('.help-banner-hide').click();
    await waitFor(() => JSON.stringify(readSettings(app!).help) === '{"createClassroom":false}', 'settings.json rewritten');
    await waitFor(async () => !(await app!.browser.$('.help-banner').isExisting()), 'the banner gone');
  });

  it('asks for the password before anything: a wrong one turns the input red, the right one opens the classroom', async () => {
    const digest = createHash('sha256').update('bonjour-42', 'utf8').digest('hex').toUpperCase();
    let classroom = '';
    const home = await preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
      classroom = await (await Database.get()).createClassroom('Petits', 2025, MODEL);
      await DataFolder.saveSettingsFile(DataFolder.getDataPath(), { ...defaultSettings(), password: digest });
    });
    app = await startApp({}, home);
    await shown(app, '.password-dialog');
    expect(await app.browser.$('.password-dialog').getText()).toContain('Connexion');
    expect(await app.browser.$('.start-spinner').isDisplayed()).toBe(true);
    expect(await app.browser.$('.main-menu').getAttribute('class')).toContain('disabled');
    // The input has the focus: typing goes straight into it.
    await waitFor(
      () => app!.browser.execute(() => document.activeElement === document.querySelector('.password-input input')),
      'the focus on the password',
    );
    await app.browser.keys([...'faux', 'Enter']);
    await waitFor(
      async () => ((await app!.browser.$('.password-input').getAttribute('class')) ?? '').includes('q-field--error'),
      'the input in its error state',
    );
    await shot(app, 'password-wrong.png');
    // Escape and a click outside do not dismiss it.
    await app.browser.keys(['Escape']);
    await app.browser.execute(() =>
      document.querySelector('.q-dialog__backdrop')?.dispatchEvent(new MouseEvent('click', { bubbles: true })),
    );
    expect(await app.browser.$('.password-dialog').isDisplayed()).toBe(true);
    expect(await app.browser.$('.start-spinner').isDisplayed()).toBe(true);

    // The clear button empties the field; the typed text then replaces nothing.
    await app.browser.$('.password-input .q-field__focusable-action').click();
    await app.browser.$('.password-input input').click();
    await app.browser.keys([...'bonjour-42']);
    expect(await app.browser.execute(() => document.querySelector<HTMLInputElement>('.password-input input')!.value)).toBe('bonjour-42');
    await app.browser.$('.password-validate').click();
    await waitFor(async () => (await app!.browser.execute(() => location.pathname)) === '/' + classroom, 'the classroom page');
    // Asked of the page itself: a handle found while the prompt closes goes stale.
    await waitFor(() => app!.browser.execute(() => document.querySelector('.password-dialog') === null), 'the prompt closed');
    expect(await app.browser.$('.start-spinner').isExisting()).toBe(false);
  });

  it('one classroom shows no tabs; two show two tabs in database order, and the side menu lists pupils by name with chips', async () => {
    const ids: Record<string, string> = {};
    const home = await preparedHome(async ({ Database }) => {
      const db = await Database.get();
      ids.moyens = await db.createClassroom('Moyens', 2025, MODEL);
      for (const name of ['Zoé', 'Adam', 'Léa', 'Bruno']) ids[name] = await db.createStudent(ids.moyens, name);
      for (const [name, count] of [
        ['Zoé', 2],
        ['Léa', 1],
      ] as const) {
        const tree = await db.getStudentSkillsTree(ids[name]);
        for (const skill of tree[0].skills![0].skills!.slice(0, count)) {
          await db.updateStudentSkillOptions(ids[name], skill.id, { comment: '', obtainingMonth: 'Mars', valid: true, picture: '' });
        }
      }
    });
    app = await startApp({}, home);
    await waitFor(async () => (await texts(app!, '.side-menu-item')).length === 4, 'the pupil list');
    // The pupil list can show before the classroom page's code is in: the address follows it.
    await waitFor(async () => (await app!.browser.execute(() => location.pathname)) === '/' + ids.moyens, 'the classroom page');
    expect(await app.browser.$('.classroom-tabs').isExisting()).toBe(false);
    expect(await texts(app, '.side-menu-item')).toEqual(['Adam', 'Bruno', 'Léa\n1', 'Zoé\n2']);
    expect(await texts(app, '.valid-count')).toEqual(['1', '2']);
    await shot(app, 'one-classroom.png');

    // A second classroom, then a new start: the tabs come in database order.
    await app.stop();
    app = null;
    await preparedHome(async ({ Database }) => {
      await (await Database.get()).createClassroom('Grands', 2025, MODEL);
    }, home);
    app = await startApp({}, home);
    await waitFor(async () => (await texts(app!, '.classroom-tabs .q-tab')).length === 2, 'two tabs');
    expect(await texts(app, '.classroom-tabs .q-tab')).toEqual(['Moyens', 'Grands']);
    await waitFor(
      async () => (await app!.browser.$$('.classroom-tabs .q-tab--active').length) === 1,
      'the shown classroom highlighted',
    );
    expect(await texts(app, '.classroom-tabs .q-tab--active')).toEqual(['Moyens']);

    // The pupil page: no tab highlighted, the pupil highlighted, also back on the classroom page.
    await app.browser.$$('.side-menu-item')[2].click();
    await waitFor(async () => (await app!.browser.execute(() => location.pathname)) === `/${ids.moyens}/${ids['Léa']}`, 'the pupil page');
    await waitFor(async () => (await texts(app!, '.side-menu-item.q-item--active')).length === 1, 'the pupil highlighted');
    expect(await app.browser.$$('.classroom-tabs .q-tab--active').length).toBe(0);
    await app.browser.$$('.classroom-tabs .q-tab')[0].click();
    await waitFor(async () => (await app!.browser.execute(() => location.pathname)) === '/' + ids.moyens, 'back on the classroom');
    expect(await texts(app, '.side-menu-item.q-item--active')).toEqual(['Léa\n1']);
    await app.browser.$('.main-menu').click();
    await shown(app, '.menu-entry');
    expect(await texts(app, '.menu-entry .q-item__section--main')).toEqual([
      'Ajouter une classe',
      'Paramètres',
      'Vérifier la mise à jour',
      'À propos',
    ]);
    await shot(app, 'two-classrooms-menu.png');

    await app.browser.$$('.menu-entry')[3].click();
    await shown(app, '.about-dialog');
    // The version shown is the one the program declares, as its command gives it.
    const version = String((await app.call<{ ok: string }>('getAppVersion')).ok);
    expect(version).toMatch(/^\d+\.\d+\.\d+$/);
    await waitFor(async () => (await texts(app!, '.about-dialog .app-version')).join() === `Version ${version}`, 'the version');
    const about = await app.browser.$('.about-dialog').getText();
    expect(about).toContain('À propos');
    expect(about).toContain('carnets de suivi des apprentissages');
    expect(about).not.toContain('Photo de');
    await shot(app, 'about.png');
  });
});

// The update check needs a program whose maker's site (host and page alike)
// was built as a loopback address: TAMAREL_E2E_SITE names it.
const SITE = process.env.TAMAREL_E2E_SITE;

describe.skipIf(!SITE)('update notice against a loopback site', () => {
  let server: Server | null = null;
  let answers = { version: '', changelog: '' };
  afterEach(async () => {
    await new Promise<void>((done) => (server ? server.close(() => done()) : done()));
    server = null;
  });

  async function serve(version: string): Promise<void> {
    answers = { version, changelog: '## 9.9.9\n* Nouveautés' };
    const { port, hostname } = new URL(SITE!);
    server = createServer((req, res) => {
      res.setHeader('Content-Type', 'text/plain; charset=utf-8');
      res.end(req.url?.endsWith('/version') ? answers.version : answers.changelog);
    });
    await new Promise<void>((done) => server!.listen(Number(port), hostname, done));
  }

  it('a different version on the site opens the notice', async () => {
    await serve('v9.9.9\n');
    app = await startApp();
    await shown(app, '.create-classroom-dialog');
    await app.browser.keys(['Escape']);
    await waitFor(async () => app!.browser.$('.new-version-dialog').isExisting(), 'the notice', 150);
    const text = await app.browser.$('.new-version-dialog').getText();
    expect(text).toContain('Une nouvelle version est disponible : 9.9.9');
    expect(text).toContain('Version actuelle : ');
    await shot(app, 'new-version.png');
  });

  it('the site down: the menu entry says there is no connection', async () => {
    // No server listens on the site's port: the connection is refused.
    app = await startApp();
    await shown(app, '.create-classroom-dialog');
    await app.browser.$('.create-classroom-dialog .q-btn').click();
    await app.browser.$('.main-menu').click();
    await shown(app, '.menu-entry');
    await app.browser.$$('.menu-entry')[2].click();
    await waitFor(async () => (await app!.browser.$('.q-notification').isExisting()), 'the notification');
    expect(await app.browser.$('.q-notification').getText()).toContain(
      'Impossible de vérifier les mises à jour : pas de connexion à Internet.',
    );
  });

  it('the same version: the menu entry says so and the notice stays closed', async () => {
    app = await startApp();
    await serve(String((await app.call<{ ok: string }>('getAppVersion')).ok));
    await shown(app, '.create-classroom-dialog');
    await app.browser.$('.create-classroom-dialog .q-btn').click();
    await app.browser.$('.main-menu').click();
    await shown(app, '.menu-entry');
    await app.browser.$$('.menu-entry')[2].click();
    await waitFor(async () => (await app!.browser.$('.q-notification').isExisting()), 'the notification');
    expect(await app.browser.$('.q-notification').getText()).toContain('Aucune mise à jour disponible');
    expect(await app.browser.$('.new-version-dialog').isExisting()).toBe(false);
  });
});
