// The Debian package that `make package` leaves in the build folder, as a
// school's machine would receive it. The machines that run the suites are
// shared, so the package is not installed system-wide: dpkg-deb unpacks it
// into a temporary root, and the program is started from there.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startApp, waitFor, type RunningApp } from './support/app';
import { shot, shown } from './support/page';

const BUILD = resolve(__dirname, '../../build');
const VERSION = JSON.parse(readFileSync(resolve(__dirname, '../../package.json'), 'utf8')).version as string;

let deb = '';
let root = '';
let app: RunningApp | null = null;

beforeAll(() => {
  deb = process.env.TAMAREL_DEB ?? join(BUILD, readdirSync(BUILD).find((n) => /^tamarel_.*\.deb$/.test(n)) ?? 'tamarel.deb');
  if (!existsSync(deb)) throw new Error(`no package at ${deb}: run make package first`);
  root = mkdtempSync(join(tmpdir(), 'tamarel-deb-'));
  execFileSync('dpkg-deb', ['-x', deb, root]);
});
afterEach(async () => {
  await app?.stop();
  app = null;
});
afterAll(() => rmSync(root, { recursive: true, force: true }));

const field = (name: string) => execFileSync('dpkg-deb', ['-f', deb, name], { encoding: 'utf8' }).trim();

describe('installable package', () => {
  it('holds the program, its French desktop entry and icons, and declares what it needs to run', () => {
    expect(field('Package')).toBe('tamarel');
    expect(field('Version')).toBe(VERSION);
    expect(field('Description').split('\n')[0]).toBe('Gestion des apprentissages dans les écoles maternelles');
    const files = execFileSync('dpkg-deb', ['-c', deb], { encoding: 'utf8' })
      .split('\n')
      .map((line) => line.split(/\s+/).pop() ?? '')
      .filter((path) => path !== '' && !path.endsWith('/'));
    expect(files.sort()).toEqual(
      [
        './usr/bin/tamarel',
        './usr/share/applications/tamarel.desktop',
        './usr/share/icons/hicolor/128x128/apps/tamarel.png',
        './usr/share/icons/hicolor/256x256/apps/tamarel.png',
        './usr/share/icons/hicolor/48x48/apps/tamarel.png',
        './usr/share/icons/hicolor/scalable/apps/tamarel.svg',
      ].sort(),
    );

    const entry = readFileSync(join(root, 'usr/share/applications/tamarel.desktop'), 'utf8');
    expect(entry).toContain('\nName=Tamarel\n');
    expect(entry).toContain('\nComment=Gestion des apprentissages dans les écoles maternelles\n');
    expect(entry).toContain('\nExec=tamarel\n');
    expect(entry).toContain('\nIcon=tamarel\n');
    execFileSync('desktop-file-validate', [join(root, 'usr/share/applications/tamarel.desktop')]);

    // The libraries the program links and the programs it starts, each
    // declared, and each installed here, as dpkg would require.
    const depends = field('Depends')
      .split(',')
      .map((d) => d.trim().split(/\s|\(/)[0]);
    for (const needed of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libsqlite3-0', 'libjpeg62-turbo', 'libpng16-16', 'libexif12', 'libcurl4', 'libssl3', 'libbrotli1', 'dbus', 'xdg-utils']) {
      expect(depends).toContain(needed);
    }
    for (const name of depends) {
      const status = execFileSync('dpkg-query', ['-W', '-f=${Status}', name], { encoding: 'utf8' });
      expect(status, name).toBe('install ok installed');
    }
  });

  it('the unpacked program starts on a fresh home and offers the first classroom', async () => {
    app = await startApp({}, undefined, join(root, 'usr/bin/tamarel'));
    await shown(app, '.create-classroom-dialog');
    expect(await app.browser.getTitle()).toBe('Tamarel');
    const running = app;
    await waitFor(() => existsSync(join(running.configDir, 'config.json')), 'the first run');
    expect(JSON.parse(readFileSync(join(app.configDir, 'config.json'), 'utf8'))).toEqual({ dataPath: app.configDir + '/' });
    await shot(app, 'installed-package-first-start.png');
  });
});
