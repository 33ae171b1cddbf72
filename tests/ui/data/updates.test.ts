// The update check's text handling and the requests it makes, with a stand-in
// host that answers like the maker's site.
import { afterEach, describe, expect, test, vi } from 'vitest';
import { setTransport } from '@ui/host/transport';
import { cleanVersion, downloadAddress, fetchChangeList, newerVersion, rewriteChangeList } from '@ui/data/updates';

describe('version and change list texts', () => {
  test.each([
    { answer: 'v1.2.3\n', expected: '1.2.3' },
    { answer: '1.2.2', expected: '1.2.2' },
    { answer: '<html>404 Not Found</html>', expected: '404' },
    { answer: ' 2.0.0-beta\r\n', expected: '2.0.0' },
  ])('the answer $answer is version $expected', ({ answer, expected }) => {
    expect(cleanVersion(answer)).toBe(expected);
  });

  test.each([
    { name: 'a heading', text: '## 1.2.0', expected: '1.2.0 :' },
    { name: 'an item', text: '* Correction', expected: '- Correction' },
    {
      name: 'a whole list',
      text: '## 1.3.0\n* Impression\n* Statistiques\n\n## 1.2.0\n* Mot de passe',
      expected: '1.3.0 :\n- Impression\n- Statistiques\n\n1.2.0 :\n- Mot de passe',
    },
    { name: 'Windows line ends', text: '## 1.2.0\r\n* Un\r\n', expected: '1.2.0 :\r\n- Un\r\n' },
    { name: 'plain text', text: 'Rien de neuf.', expected: 'Rien de neuf.' },
  ])('rewrites $name', ({ text, expected }) => {
    expect(rewriteChangeList(text)).toBe(expected);
  });

  test.each([
    { system: 'linux', expected: 'https://site.test/downloads/tamarel_1.3.0_amd64.deb' },
    { system: 'darwin', expected: 'https://site.test/downloads/Tamarel_1.3.0_x64.dmg' },
    { system: 'windows', expected: 'https://site.test/downloads/Tamarel_1.3.0_x64_fr-FR.msi' },
  ])('downloads for $system from $expected', ({ system, expected }) => {
    expect(downloadAddress(system, '1.3.0', 'https://site.test')).toBe(expected);
  });
});

describe('requests to the site', () => {
  afterEach(() => vi.restoreAllMocks());

  /** A host whose HTTP client answers `body` for every GET, or fails with `failure`. */
  function site(body: string, failure?: string) {
    const requests: { url: string; timeout: number }[] = [];
    setTransport({
      async invoke(cmd, argsJson) {
        const args = JSON.parse(argsJson);
        if (cmd === 'createClient') return 7;
        if (cmd === 'dropClient') return null;
        if (cmd === 'httpRequest') {
          requests.push({ url: args.options.url, timeout: args.options.timeout });
          if (failure) throw failure;
          return { url: args.options.url, status: 200, headers: {}, rawHeaders: {}, data: body };
        }
        throw `unexpected command ${cmd}`;
      },
    });
    return requests;
  }

  test.each([
    { name: 'the same version', body: '1.2.2\n', expected: null },
    { name: 'a newer version', body: 'v1.3.0\n', expected: '1.3.0' },
    { name: 'a lower version', body: '1.1.9', expected: '1.1.9' },
  ])('reports $name', async ({ body, expected }) => {
    const requests = site(body);
    await expect(newerVersion('1.2.2', 'http://127.0.0.1:9')).resolves.toBe(expected);
    expect(requests).toEqual([{ url: 'http://127.0.0.1:9/version', timeout: 30 }]);
  });

  test('an unreachable site fails the check', async () => {
    site('', 'timed out');
    await expect(newerVersion('1.2.2', 'http://127.0.0.1:9')).rejects.toBe('timed out');
  });

  test('the change list comes from /changelog, rewritten', async () => {
    const requests = site('## 1.3.0\n* Impression');
    await expect(fetchChangeList('http://127.0.0.1:9')).resolves.toBe('1.3.0 :\n- Impression');
    expect(requests[0].url).toBe('http://127.0.0.1:9/changelog');
  });
});
