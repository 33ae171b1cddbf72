// What a pupil's assessment text may hold when it comes from a damaged or
// doctored database, or from an older version's data.json: script, event
// handlers, remote pictures, frames, style sheets. The page shows the text
// in its editor; nothing of it may run or load. And the test seams stay shut
// for a program started without their variables.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { APP_BINARY, startApp, waitFor, type RunningApp } from './support/app';
import { openPupil } from './support/interact';
import { preparedHome, shot } from './support/page';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

// Every request that reaches this server is a remote load the page let through.
let server: Server;
let port = 0;
const requests: string[] = [];
beforeAll(async () => {
  server = createServer((req, res) => {
    requests.push(req.url ?? '');
    res.end('window.__pwned = "remote script";');
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  port = (server.address() as { port: number }).port;
});
afterAll(() => new Promise<void>((done) => server.close(() => done())));

function hostileAssessment(): string {
  const remote = `http://127.0.0.1:${port}`;
  return [
    '<p>Zoé progresse <b>bien</b>.</p>',
    '<script>window.__pwned = "inline script"</script>',
    `<script src="${remote}/script.js"></script>`,
    '<img src="nulle-part.png" onerror="window.__pwned = \'onerror\'">',
    `<img src="${remote}/photo.png">`,
    '<svg onload="window.__pwned = \'svg onload\'"><circle r="4"/></svg>',
    '<details open ontoggle="window.__pwned = \'ontoggle\'"><summary>x</summary></details>',
    `<iframe src="${remote}/frame.html"></iframe>`,
    `<iframe srcdoc="<script>parent.__pwned = 'srcdoc'</script>"></iframe>`,
    `<link rel="stylesheet" href="${remote}/style.css">`,
    `<div style="background-image: url(${remote}/fond.png)">fond</div>`,
    `<object data="${remote}/object.bin"></object>`,
    `<video src="${remote}/film.mp4" autoplay></video>`,
    `<form action="${remote}/form"><input autofocus onfocus="window.__pwned = 'onfocus'"></form>`,
  ].join('');
}

/** Records the page's Content-Security-Policy refusals from now on. */
async function watchRefusals(a: RunningApp): Promise<void> {
  await a.browser.execute(() => {
    const w = window as unknown as { __refused: string[] };
    w.__refused = [];
    document.addEventListener('securitypolicyviolation', (e) => w.__refused.push(e.effectiveDirective));
  });
}

async function expectNothingRanOrLoaded(a: RunningApp, name: string): Promise<void> {
  // The text is in the editor: the hostile markup was really put in the page.
  await waitFor(
    async () => (await a.browser.execute(() => document.querySelector('.student-evaluation')?.textContent ?? '')).includes('Zoé progresse bien.'),
    'the assessment text in its editor',
  );
  // The policy refused script and pictures, which proves they were tried.
  await waitFor(async () => {
    const refused = await a.browser.execute(() => (window as unknown as { __refused: string[] }).__refused);
    return refused.includes('script-src-attr') || refused.includes('script-src');
  }, 'a refused script');
  // Time for anything that slipped through to run or to reach the server.
  await new Promise((r) => setTimeout(r, 2000));
  await shot(a, name);
  const state = await a.browser.execute(() => ({
    pwned: (window as unknown as { __pwned?: string }).__pwned ?? null,
    title: document.title,
    refused: [...new Set((window as unknown as { __refused: string[] }).__refused)].sort(),
  }));
  expect(state.pwned).toBeNull();
  expect(state.title).toBe('Tamarel');
  expect(state.refused).toEqual(expect.arrayContaining(['img-src']));
  expect(requests).toEqual([]);
}

describe('page security', () => {
  it('an assessment from the database holding script, handlers and remote content runs and loads nothing', async () => {
    const home = await preparedHome(async ({ Database }) => {
      const database = await Database.get();
      const classroom = await database.createClassroom('Petits A', 2026, SMALL_MODEL);
      const zoe = await database.createStudent(classroom, 'Zoé');
      await database.updateStudentEvaluation(zoe, hostileAssessment());
    });
    app = await startApp({}, home);
    await watchRefusals(app);
    await openPupil(app, 'Zoé');
    await expectNothingRanOrLoaded(app, 'hostile-assessment-database.png');
  });

  it('the same assessment imported from an older version’s data.json runs and loads nothing', async () => {
    const home = mkdtempSync(join(tmpdir(), 'tamarel-e2e-'));
    const configDir = join(home, 'config', 'fr.tamarel-app');
    mkdirSync(configDir, { recursive: true });
    // An older version kept everything in config.json.
    const tree = { skills: [{ uuid: 'd0', title: 'Langage', color: '#C40000', icon: 'fa-solid fa-comment', skills: [{ uuid: 'm0', title: "L'oral", skills: [{ uuid: 's0', title: 'Je parle.' }] }] }] };
    const legacy = {
      classrooms: { a: { name: 'Petits A', startYear: 2026, skills: tree, students: { z: { name: 'Zoé', evaluation: hostileAssessment(), skills: tree } } } },
      settings: { schoolName: 'École des Lilas' },
    };
    writeFileSync(join(configDir, 'config.json'), JSON.stringify(legacy));
    app = await startApp({}, home);
    await watchRefusals(app);
    await openPupil(app, 'Zoé');
    await expectNothingRanOrLoaded(app, 'hostile-assessment-data-json.png');
  });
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

async function freePort(): Promise<number> {
  const probe = createServer();
  await new Promise<void>((done) => probe.listen(0, '127.0.0.1', done));
  const free = (probe.address() as { port: number }).port;
  await new Promise<void>((done) => probe.close(() => done()));
  return free;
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

describe('test seams', () => {
  it('a program started without TAMAREL_AUTOMATION opens no inspector for a WebDriver to reach', async () => {
    expect(await inspectorListens({})).toBe(false);
    expect(await inspectorListens({ TAMAREL_AUTOMATION: '0' })).toBe(false);
    // The same start with the seam open does listen: the check can see it.
    expect(await inspectorListens({ TAMAREL_AUTOMATION: '1' })).toBe(true);
  });
});
