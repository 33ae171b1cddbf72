// The real program started on damaged files of the teacher's: nothing is
// replaced without a copy kept beside it, and the teacher is told, in a
// message that stays until closed. Screenshots land in TAMAREL_SCREENSHOTS
// (or the system's temporary folder) for a person to look at.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { defaultSettings } from '@ui/data/constants';
import { startApp, waitFor, type RunningApp } from './support/app';
import { shot } from './support/page';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

/** A new home whose configuration directory holds `files`. */
function homeWith(files: Record<string, string | Buffer>): { home: string; configDir: string } {
  const home = mkdtempSync(join(tmpdir(), 'tamarel-e2e-'));
  const configDir = join(home, 'config', 'fr.tamarel-app');
  mkdirSync(configDir, { recursive: true });
  for (const [name, content] of Object.entries(files)) writeFileSync(join(configDir, name), content);
  return { home, configDir };
}

/** The name under which a damaged file is kept today. */
function keptName(file: string): string {
  const now = new Date();
  const two = (n: number) => String(n).padStart(2, '0');
  return `${file}.endommagé-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

/** The texts of the messages that stay until closed, as shown. */
async function lastingMessages(a: RunningApp): Promise<string[]> {
  return a.browser.execute(() =>
    [...document.querySelectorAll('.lasting-notification .q-notification__message')].map((e) => (e as HTMLElement).innerText.trim()),
  );
}

describe('damaged files at start', () => {
  it('keeps a damaged config.json and settings.json beside the new ones and says so until the teacher closes the messages', async () => {
    const config = '{"dataPath": "/home/enseignante/Tamar';
    const settings = '{"schoolName":"École des Lilas","teacherName":"Mme Dur';
    const { home, configDir } = homeWith({ 'config.json': config, 'settings.json': settings });
    app = await startApp({}, home);
    const running = app;

    await waitFor(async () => (await lastingMessages(running)).length === 2, 'two lasting messages');
    const folder = configDir + '/';
    expect(await lastingMessages(app)).toEqual([
      `Le fichier config.json était endommagé : il a été mis de côté sous le nom «\u00a0${keptName('config.json')}\u00a0» dans le dossier «\u00a0${folder}\u00a0». ` +
        'Tamarel utilise le dossier de données par défaut ; si vos données sont ailleurs, choisissez leur dossier dans les paramètres.',
      `Le fichier settings.json était endommagé : il a été mis de côté sous le nom «\u00a0${keptName('settings.json')}\u00a0» dans le dossier «\u00a0${folder}\u00a0». ` +
        'Les paramètres par défaut sont utilisés.',
    ]);
    // The program goes on: a new data folder asks for a first classroom.
    await waitFor(async () => app!.browser.$('.create-classroom-dialog').isDisplayed(), 'the classroom creation dialog');
    await shot(app, 'damaged-settings-and-config.png');

    // The damaged copies lie beside the new files, as they were.
    expect(readFileSync(join(configDir, keptName('config.json')), 'utf8')).toBe(config);
    expect(readFileSync(join(configDir, keptName('settings.json')), 'utf8')).toBe(settings);
    expect(JSON.parse(readFileSync(join(configDir, 'config.json'), 'utf8'))).toEqual({ dataPath: folder });
    await waitFor(
      () => readFileSync(join(configDir, 'settings.json'), 'utf8') === JSON.stringify(defaultSettings()),
      'the default settings written',
    );

    // Well past the few seconds of an ordinary message, both are still there.
    await new Promise((r) => setTimeout(r, 6500));
    expect(await lastingMessages(app)).toHaveLength(2);
    await app.browser.$('.lasting-notification .lasting-notification-close').click();
    await waitFor(async () => (await lastingMessages(running)).length === 1, 'one message closed');
  });

  it('leaves a damaged data.sqlite untouched, says where it is, and offers no new classroom on top of it', async () => {
    const damaged = Buffer.from("ceci n'est pas une base de données\n".repeat(300));
    const { home, configDir } = homeWith({ 'data.sqlite': damaged });
    writeFileSync(join(configDir, 'config.json'), JSON.stringify({ dataPath: configDir }));
    writeFileSync(join(configDir, 'settings.json'), JSON.stringify(defaultSettings()));
    const before = readdirSync(configDir).sort();
    app = await startApp({}, home);
    const running = app;

    await waitFor(async () => (await lastingMessages(running)).length === 1, 'the lasting message');
    expect(await lastingMessages(app)).toEqual([
      `Le fichier de données data.sqlite du dossier «\u00a0${configDir}/\u00a0» est endommagé : Tamarel ne peut pas l'utiliser et n'y a rien écrit. ` +
        'Remplacez-le par une sauvegarde, puis relancez Tamarel.',
    ]);
    await shot(app, 'damaged-database.png');
    // The window offers a backup in its place, without data and without the creation dialog.
    await new Promise((r) => setTimeout(r, 1500));
    expect(await app.browser.$('.create-classroom-dialog').isExisting()).toBe(false);
    expect(await app.browser.$('.damaged-data .restore-backup').isDisplayed()).toBe(true);
    expect(readFileSync(join(configDir, 'data.sqlite')).equals(damaged)).toBe(true);
    expect(readdirSync(configDir).filter((n) => n !== 'logs').sort()).toEqual(before);
    // The log keeps what SQLite said.
    expect(readFileSync(join(configDir, 'logs', 'Tamarel.log'), 'utf8')).toContain('is damaged: file is not a database');
  });
});
