import { describe, expect, it } from 'vitest';
import { convertFileSrc } from '@ui/host/asset';
import { openDialog } from '@ui/host/dialog';
import { setTransport } from '@ui/host/transport';

describe('convertFileSrc', () => {
  it.each([
    ['/home/me/Mes données/pictures/a b.jpg', 'asset://localhost/%2Fhome%2Fme%2FMes%20donn%C3%A9es%2Fpictures%2Fa%20b.jpg'],
    ['/tmp/x#1?.png', 'asset://localhost/%2Ftmp%2Fx%231%3F.png'],
  ])('encodes the whole path of %s as one component', (path, url) => {
    expect(convertFileSrc(path)).toBe(url);
    expect(decodeURIComponent(url.slice('asset://localhost/'.length))).toBe(path);
  });
});

describe('openDialog', () => {
  // The chooser exists only in the windowed program: check the call it sends.
  it('sends its options and answers the host value, null on cancel', async () => {
    const calls: [string, unknown][] = [];
    const answers: unknown[] = ['/home/me/dessin.png', null];
    setTransport({
      invoke: async (cmd, argsJson) => {
        calls.push([cmd, JSON.parse(argsJson)]);
        return answers.shift();
      },
    });
    const filters = [{ name: 'Image', extensions: ['png', 'jpeg', 'jpg'] }];
    expect(await openDialog({ multiple: false, filters })).toBe('/home/me/dessin.png');
    expect(await openDialog({ directory: true })).toBeNull();
    expect(calls).toEqual([
      ['openDialog', { options: { multiple: false, filters } }],
      ['openDialog', { options: { directory: true } }],
    ]);
  });
});
