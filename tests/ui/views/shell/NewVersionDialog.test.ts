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
interface Call {
  cmd: string;
  args: { options?: { url?: string }; [key: string]: unknown };
}

let calls: Call[];

beforeEach(() => {
  site = {};
  clientFails = false;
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
          if (body === undefined) throw 'Network error: connection refused';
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

test('an unreachable site shows nothing and logs nothing', async () => {
  const { wrapper } = await mountWithApp(NewVersionDialog);
  const notifications = spyNotifications();
  useEventBus().emit(BusEvent.ForceCheckUpdate);
  await until(() => expect(requested('/version')).toBe(1));
  await new Promise((r) => setTimeout(r, 50));
  expect(requested('/changelog')).toBe(1);
  expect(calls.filter((c) => c.cmd === 'plugin:log|log')).toEqual([]);
  expect(notifications()).toEqual([]);
  expect(dialog()).toBeNull();
  wrapper.unmount();
});

test('a client the host cannot make is logged as an error, and nothing is shown', async () => {
  clientFails = true;
  const { wrapper } = await mountWithApp(NewVersionDialog);
  const notifications = spyNotifications();
  useEventBus().emit(BusEvent.ForceCheckUpdate);
  const updateLog = () => calls.find((c) => c.cmd === 'plugin:log|log' && String(c.args.message).includes('update check'));
  await until(() => expect(updateLog()).toBeDefined());
  expect(updateLog()!.args.level).toBe(5);
  expect(notifications()).toEqual([]);
  expect(dialog()).toBeNull();
  wrapper.unmount();
});
