// The host as a teacher's machine runs it: real program, real web engine, Xvfb.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { afterEach, describe, expect, it } from 'vitest';
import { APP_BINARY, isRunning, startApp, topLevelWindows, waitFor, type RunningApp } from './support/app';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

function walk(dir: string, prefix = ''): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? [prefix + e.name + '/', ...walk(join(dir, e.name), prefix + e.name + '/')] : [prefix + e.name],
  );
}

/** A tiny valid PNG of the given size, so the page can report its natural size. */
function png(width: number, height: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf: Buffer) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const out = Buffer.alloc(8 + data.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  const rows = Buffer.alloc((width * 3 + 1) * height, 0x80);
  for (let y = 0; y < height; y++) rows[y * (width * 3 + 1)] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

async function startPageShown(a: RunningApp): Promise<void> {
  await waitFor(async () => (await a.browser.$('#app').getHTML()).length > 40, 'the start page');
}

describe('host', () => {
  it('says on standard error that it could not run when there is no display', () => {
    const run = spawnSync(APP_BINARY, [], {
      env: { PATH: process.env.PATH, HOME: join(tmpdir(), 'tamarel-no-display') },
      encoding: 'utf8',
      timeout: 30000,
    });
    expect(run.status).not.toBe(0);
    expect(run.stderr).toContain('Tamarel could not be run: cannot open display');
  });

  it('starts maximized on the start page of a fresh home, writing only its log', async () => {
    app = await startApp();
    await startPageShown(app);
    expect(await app.browser.getTitle()).toBe('Tamarel');
    const windows = topLevelWindows();
    expect(windows.map((w) => w.name)).toEqual(['Tamarel']);
    // Maximized on the 1280 x 1024 test screen, not its 1000 x 800 default.
    expect(windows[0].width).toBeGreaterThan(1000);
    const state = execFileSync('xprop', ['-name', 'Tamarel', '_NET_WM_STATE'], { encoding: 'utf8' });
    expect(state).toContain('_NET_WM_STATE_MAXIMIZED_VERT');
    expect(state).toContain('_NET_WM_STATE_MAXIMIZED_HORZ');
    // The host itself writes only its log; the rest is the first run of the
    // data folder, and nothing goes to the application data directory.
    // Settled: settings.json is there, no journal or whole-file write is in
    // flight, and the listing no longer changes between two looks.
    let previous = '';
    await waitFor(() => {
      const files = walk(app!.configDir);
      const transient = files.some((f) => f.endsWith('-journal') || f.includes('.tmp'));
      const listing = files.join('|');
      const settled = files.includes('settings.json') && !transient && listing === previous;
      previous = listing;
      return settled;
    }, 'the first run to finish');
    expect(previous.split('|').sort()).toEqual(
      ['config.json', 'data.sqlite', 'logs/', 'logs/Tamarel.log', 'pictures/', 'settings.json'].sort(),
    );
    expect(() => readdirSync(app!.dataDir)).toThrow();
  });

  it('answers page calls once, with results and error texts', async () => {
    // An empty answer stands for the teacher cancelling the file chooser.
    app = await startApp({ TAMAREL_DIALOG_ANSWER: '' });
    await startPageShown(app);
    const filters = [{ name: 'Image', extensions: ['png', 'jpeg', 'jpg'] }];
    expect(await app.call('openDialog', { options: { multiple: false, filters } })).toEqual({ ok: null });
    expect(await app.call('getAppVersion')).toEqual({ ok: '1.2.2' });
    expect(await app.call('no_such_command')).toEqual({ failure: 'command no_such_command not found' });
    const missing = (await app.call('get_sha256_hash', {})) as { failure?: string };
    expect(missing.failure).toMatch(/strToHash.*get_sha256_hash|get_sha256_hash.*strToHash/);
    // Malformed calls get an error answer, and the channel goes on.
    expect(await app.call(12 as unknown as string)).toEqual({ failure: 'invalid command call: `cmd` is not a text' });
    let deep: unknown = [];
    for (let i = 0; i < 200; i++) deep = [deep];
    expect(await app.call('emit', { event: 'x', payload: deep })).toEqual({
      failure: 'invalid command call: nested deeper than 128 levels',
    });
    expect(await app.call('getAppVersion')).toEqual({ ok: '1.2.2' });
  });

  it('serves the start page on a reload of a deep route', async () => {
    app = await startApp();
    await startPageShown(app);
    await app.browser.execute(() => history.pushState({}, '', '/some-id'));
    await app.browser.refresh();
    await startPageShown(app);
    expect(await app.browser.execute(() => location.pathname)).toBe('/some-id');
    expect(await app.browser.$('#start-page').isExisting()).toBe(true);
  });

  it('loads a picture whose path holds blanks and accented letters through asset', async () => {
    app = await startApp();
    await startPageShown(app);
    const folder = join(app.home, 'mes images', 'élève été');
    mkdirSync(folder, { recursive: true });
    const file = join(folder, 'dessin n°1 à l’école.png');
    writeFileSync(file, png(7, 5));
    const size = await app.browser.executeAsync((path: string, done: (r: unknown) => void) => {
      const img = new Image();
      img.onload = () => done([img.naturalWidth, img.naturalHeight]);
      img.onerror = () => done('error');
      img.src = 'asset://localhost/' + encodeURIComponent(path);
    }, file);
    expect(size).toEqual([7, 5]);
    const missing = await app.browser.executeAsync((path: string, done: (r: unknown) => void) => {
      const img = new Image();
      img.onload = () => done('loaded');
      img.onerror = () => done('error');
      img.src = 'asset://localhost/' + encodeURIComponent(path);
    }, join(folder, 'absent.png'));
    expect(missing).toBe('error');
  });

  it('delivers an event from the print window to both windows and keeps running while one is open', async () => {
    app = await startApp();
    await startPageShown(app);
    const b = app.browser;
    const main = await b.getWindowHandle();

    const record = async (event: string) => {
      await b.execute(() => {
        const w = window as unknown as { received: unknown[]; __tamarelEvent: (e: unknown) => void };
        w.received = [];
        w.__tamarelEvent = (e) => w.received.push(e);
      });
      return app!.call<{ ok: number }>('listen', { event });
    };
    const mainListener = await record('ping');
    expect(typeof mainListener.ok).toBe('number');

    expect(await app.call('print_notebook')).toEqual({ ok: null });
    expect((await app.call<{ failure: string }>('print_notebook')).failure).toContain('already exists');

    let print = '';
    await waitFor(async () => {
      print = (await b.getWindowHandles()).find((h) => h !== main) ?? '';
      return print !== '';
    }, 'the print window');
    await b.switchToWindow(print);
    await waitFor(async () => (await b.execute(() => document.readyState)) === 'complete', 'the print page');
    await waitFor(() => topLevelWindows().some((w) => w.name === 'Impression'), 'the title "Impression"');
    await record('ping');
    expect(await app.call('emit', { event: 'ping', payload: { n: 1 } })).toEqual({ ok: null });

    // Only the pings: the print page's own start asks the main window for its data ("get-print-data").
    const received = () =>
      b.execute(() => (window as unknown as { received: { event: string }[] }).received.filter((e) => e.event === 'ping'));
    await waitFor(async () => (await received()).length === 1, 'the event in the print window');
    expect((await received())[0]).toMatchObject({ event: 'ping', windowLabel: 'print-window', payload: { n: 1 } });
    await b.switchToWindow(main);
    await waitFor(async () => (await received()).length === 1, 'the event in the main window');

    // Closing the main window leaves the program running for the print window.
    const pid = app.pid();
    expect(pid).not.toBeNull();
    // Closed after the script answers, or the window may go before its result.
    await b.execute(() => void setTimeout(() => window.close(), 100));
    await waitFor(() => !topLevelWindows().some((w) => w.name === 'Tamarel'), 'the main window to close');
    expect(isRunning(pid!)).toBe(true);
    await b.switchToWindow(print);
    expect(await app.call('getAppVersion')).toEqual({ ok: '1.2.2' });
    // Closed after the script answers: the program ends with its last window.
    await b.execute(() => void setTimeout(() => window.close(), 100));
    await waitFor(() => !isRunning(pid!), 'the program to exit');
  });
});
