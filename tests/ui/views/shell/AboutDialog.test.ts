// @vitest-environment happy-dom
// The About box against a stand-in host: the version is the one the host
// declares, and the maker's site opens in the desktop's browser.
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { setTransport } from '@ui/host/transport';
import { BusEvent, useEventBus } from '@ui/state/bus';
import AboutDialog from '@ui/views/shell/AboutDialog.vue';
import { MAKER_SITE } from '@ui/data/updates';
import { mountWithApp } from '../../support/mount';

vi.mock('quasar', () => import('../../support/quasarClient'));

let calls: { cmd: string; args: Record<string, unknown> }[];

beforeEach(() => {
  calls = [];
  setTransport({
    async invoke(cmd, argsJson) {
      calls.push({ cmd, args: JSON.parse(argsJson) });
      // Not the version of this checkout: the box must show what the host says.
      if (cmd === 'getAppVersion') return '7.8.9';
      return null;
    },
  });
});

afterEach(() => {
  document.body.innerHTML = '';
});

const dialog = () => document.querySelector('.about-dialog');
const until = (check: () => void) => vi.waitFor(check, { timeout: 5000, interval: 10 });

test('shows the host\'s version, a true word on the cover pictures and the maker\'s site, which opens outside', async () => {
  const { wrapper } = await mountWithApp(AboutDialog);
  useEventBus().emit(BusEvent.ShowAbout);
  await until(() => expect(dialog()?.querySelector('.app-version')?.textContent).toBe('Version 7.8.9'));
  const text = dialog()!.textContent!;
  expect(text).toContain('À propos');
  expect(text).toContain('carnets de suivi des apprentissages pour les enseignants');
  expect(text).toContain('Les trois images de couverture du carnet');
  expect(text).not.toContain('Photo de');

  dialog()!.querySelector<HTMLAnchorElement>('.maker-site')!.click();
  await until(() => expect(calls.filter((c) => c.cmd === 'open').map((c) => c.args.path)).toEqual([MAKER_SITE]));
  wrapper.unmount();
});
