// What a pupil's assessment text may hold when it comes from a damaged or
// doctored database, or from an older version's data.json: script, event
// handlers, remote pictures, frames, style sheets, links. The main window
// shows the text in its editor, the print window in the booklet and in its
// PDF; nothing of it may run or load in either.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, openPupil } from './support/interact';
import { preparedHome, shot, shown } from './support/page';
import { openPrintWindow, printToPdf } from './support/print';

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
beforeEach(() => {
  requests.length = 0;
});

/** Script that leaves a mark wherever a page could keep one, should it ever run. */
const mark = (what: string) => `window.__pwned='${what}';localStorage.setItem('pwned','${what}');document.title='${what}'`;

function hostileAssessment(): string {
  const remote = `http://127.0.0.1:${port}`;
  return [
    '<p>Zoé progresse <b>bien</b>.</p>',
    `<script>${mark('inline script')}</script>`,
    `<script src="${remote}/script.js"></script>`,
    `<img src="nulle-part.png" onerror="${mark('onerror')}">`,
    `<img src="${remote}/photo.png">`,
    `<svg onload="${mark('svg onload')}"><circle r="4"/></svg>`,
    `<details open ontoggle="${mark('ontoggle')}"><summary>x</summary></details>`,
    `<iframe src="${remote}/frame.html"></iframe>`,
    `<iframe srcdoc="<script>parent.__pwned = 'srcdoc'</script>"></iframe>`,
    `<link rel="stylesheet" href="${remote}/style.css">`,
    `<style>@import url(${remote}/import.css); #evaluation { background: url(${remote}/style.png) }` +
      ` @font-face { font-family: distante; src: url(${remote}/police.woff) } .evaluation-text { font-family: distante }</style>`,
    `<div style="background-image: url(${remote}/fond.png)">fond</div>`,
    `<object data="${remote}/object.bin"></object>`,
    `<video src="${remote}/film.mp4" autoplay></video>`,
    `<form action="${remote}/form"><input autofocus onfocus="${mark('onfocus')}"></form>`,
    `<meta http-equiv="refresh" content="0; url=${remote}/refresh">`,
    `<a class="hostile-script-link" href="javascript:${mark('javascript link')}">lien</a>`,
    `<a class="hostile-remote-link" href="${remote}/lien">site</a>`,
  ].join('');
}

/** A home whose database holds the pupil Zoé with the hostile assessment. */
function databaseHome(): Promise<string> {
  return preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const classroom = await database.createClassroom('Petits A', 2026, SMALL_MODEL);
    const zoe = await database.createStudent(classroom, 'Zoé');
    await database.updateStudentEvaluation(zoe, hostileAssessment());
  });
}

/** A home where an older version left Zoé and the hostile assessment in config.json, imported at start. */
function legacyHome(): string {
  const home = mkdtempSync(join(tmpdir(), 'tamarel-e2e-'));
  const configDir = join(home, 'config', 'fr.tamarel-app');
  mkdirSync(configDir, { recursive: true });
  const tree = { skills: [{ uuid: 'd0', title: 'Langage', color: '#C40000', icon: 'fa-solid fa-comment', skills: [{ uuid: 'm0', title: "L'oral", skills: [{ uuid: 's0', title: 'Je parle.' }] }] }] };
  const legacy = {
    classrooms: { a: { name: 'Petits A', startYear: 2026, skills: tree, students: { z: { name: 'Zoé', evaluation: hostileAssessment(), skills: tree } } } },
    settings: { schoolName: 'École des Lilas' },
  };
  writeFileSync(join(configDir, 'config.json'), JSON.stringify(legacy));
  return home;
}

/** Records the current window's Content-Security-Policy refusals from now on. */
async function watchRefusals(a: RunningApp): Promise<void> {
  await a.browser.execute(() => {
    const w = window as unknown as { __refused: string[] };
    w.__refused = [];
    document.addEventListener('securitypolicyviolation', (e) => w.__refused.push(e.effectiveDirective));
  });
}

/** Where the window shows the assessment, and the title it must keep. */
interface Shown {
  text: string;
  title: string;
}
const MAIN_WINDOW: Shown = { text: '.student-evaluation', title: 'Tamarel' };
// The print window's title names the pupil and the period.
const PRINT_WINDOW: Shown = { text: '#evaluation .evaluation-text', title: 'Carnet de Zoé – Septembre – Juin 2026-2027' };

/** What a hostile text could have left in the current window. */
function marks(a: RunningApp) {
  return a.browser.execute(() => ({
    pwned: (window as unknown as { __pwned?: string }).__pwned ?? null,
    stored: localStorage.getItem('pwned'),
    title: document.title,
    address: location.href,
  }));
}

async function expectNothingRanOrLoaded(a: RunningApp, where: Shown, name: string): Promise<void> {
  // The text is shown: the hostile markup was really put in the page.
  await waitFor(
    async () => (await a.browser.execute((s: string) => document.querySelector(s)?.textContent ?? '', where.text)).includes('Zoé progresse bien.'),
    'the assessment text',
  );
  // The policy has begun refusing: the markup is being dealt with.
  await waitFor(async () => (await a.browser.execute(() => (window as unknown as { __refused: string[] }).__refused)).length > 0, 'a refusal');
  const address = await a.browser.getUrl();
  // Time for anything that slipped through to run or to reach the server.
  await new Promise((r) => setTimeout(r, 2000));
  await shot(a, name);
  expect(await marks(a)).toEqual({ pwned: null, stored: null, title: where.title, address });
  expect(requests).toEqual([]);
  // The policy refused handlers and pictures, which proves they were tried.
  const refused = await a.browser.execute(() => [...new Set((window as unknown as { __refused: string[] }).__refused)].sort());
  expect(refused).toEqual(expect.arrayContaining(['img-src']));
  expect(refused.some((d) => d === 'script-src-attr' || d === 'script-src')).toBe(true);
}

/** Clicks the switch `selector` until the booklet part `part` is shown or not, as `wanted`. */
async function switchPart(a: RunningApp, selector: string, part: string, wanted: boolean): Promise<void> {
  const shows = async () => (await a.browser.$(part).isExisting()) === wanted;
  for (let attempt = 0; !(await shows()); attempt++) {
    await click(a, selector);
    try {
      await waitFor(shows, `${part} ${wanted ? 'shown' : 'gone'}`, attempt === 2 ? 300 : 50);
    } catch (e) {
      if (attempt === 2) throw e;
    }
  }
}

/**
 * Opens Zoé's booklet in the print window, has the hostile assessment drawn
 * again under watch, follows its links, then prints it to the PDF of the
 * test seam: nothing runs or loads at any step.
 */
async function expectPrintWindowSafe(a: RunningApp, pdf: string, name: string): Promise<void> {
  await a.browser.setWindowSize(1280, 800);
  await openPupil(a, 'Zoé');
  await openPrintWindow(a);
  // The booklet was drawn before the driver could watch: the assessment page
  // is taken away and drawn again, its markup put in the page a second time.
  await watchRefusals(a);
  await switchPart(a, 'label.show-evaluation-sheet', '#evaluation-page', false);
  await switchPart(a, 'label.show-evaluation-sheet', '#evaluation-page', true);
  // The booklet is shown as pages once they are laid out; until then only its hidden source holds the text.
  await waitFor(() => a.browser.$('#content[data-pages] #evaluation-page').isExisting(), 'the assessment page laid out');
  await expectNothingRanOrLoaded(a, PRINT_WINDOW, name);

  // A teacher clicking the text's links: the script link runs nothing, the
  // remote one leaves the booklet where it is and reaches no server.
  for (const link of ['.hostile-script-link', '.hostile-remote-link']) await click(a, `#evaluation ${link}`);
  await new Promise((r) => setTimeout(r, 2000));
  expect(await marks(a)).toEqual({ pwned: null, stored: null, title: PRINT_WINDOW.title, address: await a.browser.getUrl() });
  expect(await a.browser.getUrl()).toMatch(/^tamarel:\/\/localhost\/src-print\//);
  await shown(a, '#evaluation-page');

  // Printed, the booklet holds the teacher's words and nothing more came in.
  await printToPdf(a, pdf);
  expect(execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ')).toContain('Zoé progresse bien.');
  expect((await marks(a)).pwned).toBeNull();
  expect(requests).toEqual([]);
}

describe('page security', () => {
  it('an assessment from the database holding script, handlers and remote content runs and loads nothing', async () => {
    app = await startApp({}, await databaseHome());
    await watchRefusals(app);
    await openPupil(app, 'Zoé');
    await expectNothingRanOrLoaded(app, MAIN_WINDOW, 'hostile-assessment-database.png');
  });

  it('the same assessment imported from an older version’s data.json runs and loads nothing', async () => {
    app = await startApp({}, legacyHome());
    await watchRefusals(app);
    await openPupil(app, 'Zoé');
    await expectNothingRanOrLoaded(app, MAIN_WINDOW, 'hostile-assessment-data-json.png');
  });

  it('in the print window and its PDF, the assessment from the database runs and loads nothing', async () => {
    const home = await databaseHome();
    const pdf = join(home, 'booklet.pdf');
    app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
    await expectPrintWindowSafe(app, pdf, 'hostile-assessment-print-database.png');
  });

  it('in the print window and its PDF, the assessment imported from a data.json runs and loads nothing', async () => {
    const home = legacyHome();
    const pdf = join(home, 'booklet.pdf');
    app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
    await expectPrintWindowSafe(app, pdf, 'hostile-assessment-print-data-json.png');
  });
});
