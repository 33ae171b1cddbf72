import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { getText } from '@ui/host/http';
import { invoke, setTransport } from '@ui/host/transport';
import { startCmd, type CmdProcess } from '../support/cmdTransport';

let cmd: CmdProcess;

beforeAll(() => {
  cmd = startCmd();
  setTransport(cmd);
});
afterAll(() => cmd.close());

describe('HTTP client through the real host', () => {
  it.each(['https://example.com/version', 'http://127.0.0.1:1/', 'file:///etc/passwd'])(
    'refuses %s, outside the maker\'s site',
    async (url) => {
      await expect(getText(url)).rejects.toMatch(/not allowed/);
    },
  );

  it('drops its client even when the request fails', async () => {
    await expect(getText('https://example.com/')).rejects.toEqual(expect.any(String));
    const client = await invoke<number>('createClient');
    // Clients are numbered in creation order: the one getText made is gone.
    await expect(
      invoke('httpRequest', { client: client - 1, options: { method: 'GET', url: 'https://example.com/', responseType: 2 } }),
    ).rejects.toBe('unknown HTTP client');
  });
});
