// @vitest-environment happy-dom
// The update notice against a stand-in host whose web site answers what each
// test needs: the first check after six seconds, the menu's check, download.
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { setTransport } from '@ui/host/transport';
import { BusEvent, useEventBus } from '@ui/state/bus';
import NewVersionDialog from '@ui/views/shell/NewVersionDialog.vue';
import { MAKER_SITE } from '@ui/data/updates';
import { mountWithApp, spyNotifications } from '../../support/mount';

vi.mock('quasar', () => import('../../support/quasarClient'));

interface Site {
  version?: string;
  changelog?: string;
}

let site: Site;
let clientFails: boolean;
/** What the host answers for a page the site does not have; the host's own text by default. */
let missingPage: string;
interface Call {
  cmd: string;
  args: { options?: { url?: string }; [key: string]: unknown };
}

let calls: Call[];

beforeEach(() => {
  site = {};
  clientFails = false;
  missingPage = 'HTTP request failed: Failed to connect to 127.0.0.1 port 9 after 0 ms: Connection refused';
  calls = [];
  setTransport({
    async invoke(cmd, argsJson) {
      const args = JSON.parse(argsJson);
      calls.push({ cmd, args });
      switch (cmd) {
        case 'getAppVersion':
          return '1.2.2';
        case 'platform':
          return 'linux';
        case 'createClient':
          if (clientFails) throw 'failed to create the HTTP client';
          return 1;
        case 'httpRequest': {
          const path = String(args.options.url).slice(MAKER_SITE.length);
          const body = path === '/version' ? site.version : path === '/changelog' ? site.changelog : undefined;
          if (body === undefined) throw missingPage;
          return { url: args.options.url, status: 200, headers: {}, rawHeaders: {}, data: body };
        }
        default:
          return null;
      }
    },
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

const requested = (path: string) => calls.filter((c) => c.cmd === 'httpRequest' && c.args.options?.url === MAKER_SITE + path).length;
const dialog = () => document.querySelector('.new-version-dialog');
const until = (check: () => void) => vi.waitFor(check, { timeout: 5000, interval: 10 });

test('six seconds after the version is known, a differing version opens the notice; "Télécharger" opens the installer address', async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  site = { version: 'v1.1.0\n', changelog: '## 1.1.0\n* Impression' };
  const { wrapper } = await mountWithApp(NewVersionDialog);
  await vi.advanceTimersByTimeAsync(5900);
  // The change list is fetched at once, the version not yet.
  expect(requested('/changelog')).toBe(1);
  expect(requested('/version')).toBe(0);
  await vi.advanceTimersByTimeAsync(200);
  expect(requested('/version')).toBe(1);
  await vi.advanceTimersByTimeAsync(1000);
  expect(dialog()).not.toBeNull();
  const text = dialog()!.textContent!;
  expect(text).toContain('Mise à jour disponible');
  expect(text).toContain('Une nouvelle version est disponible : 1.1.0');
  expect(text).toContain('Version actuelle : 1.2.2');
  expect(document.querySelector<HTMLTextAreaElement>('.change-list textarea')!.value).toBe('1.1.0 :\n- Impression');

  const download = [...dialog()!.querySelectorAll('button')].find((b) => b.textContent?.includes('Télécharger'))!;
  download.click();
  await vi.advanceTimersByTimeAsync(100);
  expect(calls.filter((c) => c.cmd === 'open').map((c) => c.args.path)).toEqual([
    `${MAKER_SITE}/downloads/tamarel_1.1.0_amd64.deb`,
  ]);
  expect(dialog()).not.toBeNull();
  wrapper.unmount();
});

test('the menu check with the same version says so, keeps the notice closed and reloads the change list', async () => {
  site = { version: '1.2.2', changelog: '* Rien' };
  const { wrapper } = await mountWithApp(NewVersionDialog);
  const notifications = spyNotifications();
  await until(() => expect(requested('/changelog')).toBe(1));
  useEventBus().emit(BusEvent.ForceCheckUpdate);
  await until(() => expect(notifications()).toEqual([{ message: 'Aucune mise à jour disponible', color: 'secondary' }]));
  expect(requested('/changelog')).toBe(2);
  expect(dialog()).toBeNull();
  wrapper.unmount();
});

test('an unreachable site at start shows nothing and logs nothing', async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const { wrapper } = await mountWithApp(NewVersionDialog);
  const notifications = spyNotifications();
  await vi.advanceTimersByTimeAsync(6100);
  expect(requested('/version')).toBe(1);
  expect(requested('/changelog')).toBe(1);
  await vi.advanceTimersByTimeAsync(100);
  expect(calls.filter((c) => c.cmd === 'plugin:log|log')).toEqual([]);
  expect(notifications()).toEqual([]);
  expect(dialog()).toBeNull();
  wrapper.unmount();
});

const updateLog = () => calls.find((c) => c.cmd === 'plugin:log|log' && String(c.args.message).includes('update check'));

test.each([
  {
    name: 'a site that cannot be reached',
    host: 'HTTP request failed: Could not resolve host: www.tamarel-app.fr',
    message: 'Impossible de vérifier les mises à jour : pas de connexion à Internet.',
    logged: false,
  },
  {
    name: 'a time-out',
    host: 'HTTP request failed: Connection timed out after 30001 milliseconds',
    message: 'Impossible de vérifier les mises à jour : pas de connexion à Internet.',
    logged: false,
  },
  {
    name: 'an address the host refuses',
    host: 'url not allowed on the configured scope: https://ailleurs.test/version',
    message: 'Impossible de vérifier les mises à jour.',
    logged: true,
  },
  {
    name: 'an answer too large',
    host: 'the response is too large',
    message: 'Impossible de vérifier les mises à jour.',
    logged: true,
  },
])('the menu check against $name says so', async ({ host, message, logged }) => {
  missingPage = host;
  const { wrapper } = await mountWithApp(NewVersionDialog);
  const notifications = spyNotifications();
  useEventBus().emit(BusEvent.ForceCheckUpdate);
  await until(() => expect(notifications()).toEqual([{ message, color: 'negative' }]));
  // The change list is not asked for again when the version could not be read.
  expect(requested('/changelog')).toBe(1);
  if (logged) await until(() => expect(updateLog()?.args.message).toBe(`update check failed: ${host}`));
  else expect(updateLog()).toBeUndefined();
  expect(dialog()).toBeNull();
  wrapper.unmount();
});

test('a client the host cannot make is logged as an error, and the menu check says it could not check', async () => {
  clientFails = true;
  const { wrapper } = await mountWithApp(NewVersionDialog);
  const notifications = spyNotifications();
  useEventBus().emit(BusEvent.ForceCheckUpdate);
  await until(() => expect(updateLog()).toBeDefined());
  expect(updateLog()!.args.level).toBe(5);
  await until(() => expect(notifications()).toEqual([{ message: 'Impossible de vérifier les mises à jour.', color: 'negative' }]));
  expect(dialog()).toBeNull();
  wrapper.unmount();
});
