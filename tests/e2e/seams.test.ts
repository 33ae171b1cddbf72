// The test seams stay shut in a program started without their variables, as
// a teacher's desktop starts it: no web inspector for a WebDriver to reach,
// the print command goes to the system's print dialog and writes no PDF, and
// the file chooser is shown to the teacher rather than answered by itself.
// (The WebDriver's own seam, TAMAREL_AUTOMATION, stays on where the suite
// needs it to drive the program.)
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { APP_BINARY, freePort, startApp, topLevelWindows, waitFor, type RunningApp } from './support/app';
import { click, openPupil } from './support/interact';
import { preparedHome, shot } from './support/page';
import { openPrintWindow } from './support/print';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

/** True when something accepts connections on the port. */
function listening(on: number): Promise<boolean> {
  return new Promise((done) => {
    const socket = connect(on, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      done(true);
    });
    socket.once('error', () => done(false));
  });
}

/**
 * Starts the program by itself, as a desktop would, with the variable a
 * WebDriver sets; answers whether the web inspector's server listened.
 */
async function inspectorListens(extraEnv: Record<string, string>): Promise<boolean> {
  const home = mkdtempSync(join(tmpdir(), 'tamarel-e2e-'));
  const inspector = await freePort();
  const child = spawn(APP_BINARY, [], {
    stdio: 'ignore',
    env: {
      PATH: process.env.PATH ?? '/usr/bin:/bin',
      DISPLAY: process.env.DISPLAY ?? '',
      XAUTHORITY: process.env.XAUTHORITY ?? '',
      LANG: 'C.UTF-8',
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_RUNTIME_DIR: home,
      TMPDIR: home,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`,
      ...extraEnv,
    },
  });
  try {
    // The first run's files mean the page has run its start-up.
    await waitFor(() => existsSync(join(home, 'config', 'fr.tamarel-app', 'settings.json')), 'the first run');
    await new Promise((r) => setTimeout(r, 500));
    return await listening(inspector);
  } finally {
    child.kill('SIGTERM');
  }
}

/** The PDF files in `dir`, or under it however deep. */
function pdfsIn(dir: string, recursive = false): string[] {
  return readdirSync(dir, { recursive, encoding: 'utf8' }).filter((f) => f.toLowerCase().endsWith('.pdf'));
}

/** The program's windows that were not among `before`, once one has appeared. */
async function newWindows(before: { name: string }[], what: string): Promise<string[]> {
  const known = new Set(before.map((w) => w.name));
  let added: string[] = [];
  await waitFor(() => {
    added = topLevelWindows()
      .map((w) => w.name)
      .filter((n) => !known.has(n));
    return added.length > 0;
  }, what);
  return added;
}

describe('test seams', () => {
  it('a program started without TAMAREL_AUTOMATION opens no inspector for a WebDriver to reach', async () => {
    expect(await inspectorListens({})).toBe(false);
    expect(await inspectorListens({ TAMAREL_AUTOMATION: '0' })).toBe(false);
    // The same start with the seam open does listen: the check can see it.
    expect(await inspectorListens({ TAMAREL_AUTOMATION: '1' })).toBe(true);
  });

  it('without TAMAREL_PRINT_TO, "Imprimer" opens the system’s print dialog and writes no PDF', async () => {
    const home = await preparedHome(async ({ Database }) => {
      const database = await Database.get();
      await database.createStudent(await database.createClassroom('Petits A', 2026, SMALL_MODEL), 'Zoé');
    });
    app = await startApp({}, home);
    const a = app;
    await openPupil(a, 'Zoé');
    await openPrintWindow(a);
    await waitFor(() => topLevelWindows().length === 2, 'the main and print windows');
    const before = topLevelWindows();
    const cwdPdfs = pdfsIn(process.cwd());

    // A lost click is pressed again only while no dialog has come.
    await waitFor(async () => {
      if (topLevelWindows().length > before.length) return true;
      if (!(await a.browser.execute(() => document.querySelector('#print-controls .print .q-spinner') !== null)))
        await click(a, '#print-controls .print');
      return false;
      // GTK looks for printers before it shows the dialog: slow on a loaded machine.
    }, 'the print dialog', 1200);
    const dialogs = await newWindows(before, 'the print dialog');
    await shot(a, 'print-dialog.png');
    // The page still waits for the teacher's answer in the dialog.
    expect(await a.browser.execute(() => document.querySelector('#print-controls .print .q-spinner') !== null)).toBe(true);
    // GTK's own print dialog (the suite runs the program in the C locale).
    expect(dialogs).toEqual(['Print']);
    // Nothing printed to a file: not in the program's home, where its folders
    // and its temporary files are, nor in the folder it was started from.
    expect(pdfsIn(home, true)).toEqual([]);
    expect(pdfsIn(process.cwd())).toEqual(cwdPdfs);
  });

  it('without TAMAREL_DIALOG_ANSWER, openDialog shows the file chooser and does not answer by itself', async () => {
    app = await startApp();
    const a = app;
    await waitFor(() => topLevelWindows().length === 1, 'the main window');
    const before = topLevelWindows();
    await a.browser.execute(() => {
      const w = window as unknown as { __answer: unknown };
      w.__answer = 'pending';
      window
        .webkit!.messageHandlers!.tamarel!.postMessage(JSON.stringify({ cmd: 'openDialog', args: { options: {} } }))
        .then((ok) => (w.__answer = { ok }), (e: unknown) => (w.__answer = { failure: String(e) }));
    });
    expect(await newWindows(before, 'the file chooser')).toEqual(['Choisir un fichier']);
    expect(await a.browser.execute(() => (window as unknown as { __answer: unknown }).__answer)).toBe('pending');
  });
});
