// Starts the real `tamarel` under WebKitWebDriver with a fresh home, so each
// end-to-end test drives the program a teacher runs, in its own directories.
import { spawn, execFileSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { remote } from 'webdriverio';

// From the module's own address, so that the benchmarks can load it outside the suites too.
export const APP_BINARY = process.env.TAMAREL_APP ?? fileURLToPath(new URL('../../../build/tamarel', import.meta.url));

export interface RunningApp {
  browser: WebdriverIO.Browser;
  home: string;
  configDir: string;
  dataDir: string;
  /** Process id of the running program. */
  pid: () => number | null;
  /**
   * Sends one call on the current window's raw channel: `{ok: VALUE}` or
   * `{failure: TEXT}` (WebDriver would take a member named `error` for its own).
   */
  call: <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;
  stop: () => Promise<void>;
}

/** A loopback port nothing listens on at the time of asking. */
export function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.unref();
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => done(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

async function waitForDriver(port: number, driver: ChildProcess): Promise<void> {
  for (let i = 0; i < 200; i++) {
    if (driver.exitCode !== null) throw new Error('WebKitWebDriver exited early');
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('WebKitWebDriver did not start');
}

export function childPid(parent: number): number | null {
  try {
    const out = execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(parent)], { encoding: 'utf8' });
    for (const line of out.split('\n')) {
      const [pid, comm] = line.trim().split(/\s+/);
      if (comm === 'tamarel') return Number(pid);
    }
  } catch {
    /* no children */
  }
  return null;
}

export function isRunning(pid: number): boolean {
  try {
    const state = execFileSync('ps', ['-o', 'stat=', '-p', String(pid)], { encoding: 'utf8' }).trim();
    return state !== '' && !state.startsWith('Z');
  } catch {
    return false;
  }
}

export async function startApp(extraEnv: Record<string, string> = {}, home?: string, binary = APP_BINARY): Promise<RunningApp> {
  home ??= mkdtempSync(join(tmpdir(), 'tamarel-e2e-'));
  const configHome = join(home, 'config');
  const dataHome = join(home, 'data');
  const tmp = join(home, 'tmp');
  mkdirSync(tmp, { recursive: true });
  const env: Record<string, string> = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    DISPLAY: process.env.DISPLAY ?? '',
    XAUTHORITY: process.env.XAUTHORITY ?? '',
    HOME: home,
    XDG_CONFIG_HOME: configHome,
    XDG_DATA_HOME: dataHome,
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: tmp,
    TMPDIR: tmp,
    LANG: 'C.UTF-8',
    TAMAREL_AUTOMATION: '1',
    ...extraEnv,
  };
  // A session that hangs while the machine is loaded is retried once, with a new driver.
  let driver: ChildProcess | null = null;
  let browser: WebdriverIO.Browser | null = null;
  for (let attempt = 0; attempt < 2 && !browser; attempt++) {
    const port = await freePort();
    driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
    try {
      await waitForDriver(port, driver);
      browser = await remote({
        hostname: '127.0.0.1',
        port,
        logLevel: 'silent',
        connectionRetryTimeout: 45000,
        connectionRetryCount: 0,
        capabilities: {
          browserName: 'tamarel',
          'webkitgtk:browserOptions': { binary, args: [] },
          'wdio:enforceWebDriverClassic': true,
        } as WebdriverIO.Capabilities,
      });
    } catch (e) {
      const stray = driver.pid ? childPid(driver.pid) : null;
      if (stray) process.kill(stray, 'SIGKILL');
      driver.kill('SIGKILL');
      if (attempt === 1) throw e;
    }
  }
  if (!driver || !browser) throw new Error('no WebDriver session');
  const driverPid = driver.pid;
  const pid = () => (driverPid ? childPid(driverPid) : null);
  const session = browser;
  const driverProcess = driver;
  return {
    browser: session,
    home,
    configDir: join(configHome, 'fr.tamarel-app'),
    dataDir: join(dataHome, 'fr.tamarel-app'),
    pid,
    call: <T>(cmd: string, args: Record<string, unknown> = {}) =>
      session.executeAsync(
        (c: string, a: string, done: (r: unknown) => void) => {
          window
            .webkit!.messageHandlers!.tamarel!.postMessage(JSON.stringify({ cmd: c, args: JSON.parse(a) }))
            .then((ok) => done({ ok }), (e: unknown) => done({ failure: e instanceof Error ? e.message : String(e) }));
        },
        cmd,
        JSON.stringify(args),
      ) as Promise<T>,
    async stop() {
      try {
        await session.deleteSession();
      } catch {
        /* the program may already be gone */
      }
      const p = pid();
      if (p) {
        try {
          process.kill(p, 'SIGTERM');
        } catch {
          /* gone */
        }
      }
      driverProcess.kill('SIGTERM');
    },
  };
}

/**
 * Waits until `check` holds, polling; fails with `what` after about `tries` × 100 ms.
 * Generous by default: the machines that run the suite are shared and often loaded.
 * An element the page replaced while `check` looked at it only means "not yet".
 */
export async function waitFor(check: () => Promise<boolean> | boolean, what: string, tries = 300): Promise<void> {
  for (let i = 0; i < tries; i++) {
    try {
      if (await check()) return;
    } catch (e) {
      if (!/stale/i.test(String(e)) || i === tries - 1) throw e;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** The names and sizes of the program's X windows (the window manager reparents them into frames). */
export function topLevelWindows(): { name: string; width: number; height: number }[] {
  // A window destroyed while xwininfo walks the tree makes it fail: look again.
  let out: string;
  for (let attempt = 0; ; attempt++) {
    try {
      out = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
      break;
    } catch (e) {
      if (attempt === 9) throw e;
    }
  }
  const rows: { name: string; width: number; height: number }[] = [];
  // Only client windows of the program carry its class ("tamarel" "Tamarel").
  for (const m of out.matchAll(/0x[0-9a-f]+ "([^"]*)": \("tamarel" "Tamarel"\)\s+(\d+)x(\d+)/g)) {
    if (Number(m[2]) <= 10) continue; // GTK's hidden group leader
    rows.push({ name: m[1], width: Number(m[2]), height: Number(m[3]) });
  }
  return rows;
}
