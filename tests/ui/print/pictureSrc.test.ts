// The booklet's pictures asked of the host at their printed size: a few at a
// time, each once, the picture itself when its copy could not be made, and
// nothing shown for a picture before its answer.
import { afterEach, expect, test } from 'vitest';
import { setTransport } from '@ui/host/transport';
import type { SkillNode } from '@ui/data/printContract';
import { PRINTED_PICTURE_BOX, preparePrintedPictures, printedPictureSrc, skillPictures } from '@print/pictureSrc';

const url = (path: string) => 'asset://localhost/' + encodeURIComponent(path);

/** A host whose answers the test releases, counting the calls in flight. */
function slowHost(fail: (path: string) => boolean) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const waiting: (() => void)[] = [];
  let inFlight = 0;
  let mostInFlight = 0;
  setTransport({
    invoke(cmd, argsJson) {
      const args = JSON.parse(argsJson) as Record<string, unknown>;
      calls.push({ cmd, args });
      if (cmd !== 'print_picture') return Promise.resolve(null);
      inFlight++;
      mostInFlight = Math.max(mostInFlight, inFlight);
      return new Promise((resolve, reject) => {
        waiting.push(() => {
          inFlight--;
          const path = String(args.path);
          if (fail(path)) reject(new Error('Impossible de lire cette image : le fichier est endommagé ou incomplet.'));
          else resolve(path.replace('/data/pictures/', '/tmp/tamarel-print-x/'));
        });
      });
    },
  });
  return {
    calls,
    mostInFlight: () => mostInFlight,
    /** Answers every call waiting, until none is left. */
    async drain() {
      for (;;) {
        await new Promise((r) => setTimeout(r, 0));
        const next = waiting.shift();
        if (!next) return;
        next();
      }
    },
  };
}

afterEach(() => setTransport({ invoke: () => Promise.reject(new Error('no host')) }));

test('every picture asked once at the printed box, a few at a time; a failed one is shown as it is, none before its answer', async () => {
  const host = slowHost((path) => path.endsWith('/p7.jpg'));
  const paths = Array.from({ length: 12 }, (_, i) => `/data/pictures/p${i}.jpg`);
  const heard: string[] = [];
  const done = preparePrintedPictures([...paths, paths[0], paths[3]], (count, total) => heard.push(`${count}/${total}`));
  expect(printedPictureSrc('/data/', 'pictures/p0.jpg')).toBe('');
  await host.drain();
  await done;

  const asked = host.calls.filter((c) => c.cmd === 'print_picture');
  expect(asked.map((c) => c.args.path)).toEqual(paths);
  expect(asked.every((c) => c.args.width === PRINTED_PICTURE_BOX.width && c.args.height === PRINTED_PICTURE_BOX.height)).toBe(true);
  expect(host.mostInFlight()).toBeGreaterThan(1);
  expect(host.mostInFlight()).toBeLessThanOrEqual(4);
  // The progress counts each distinct picture once, the failed one included, up to all of them.
  expect(heard).toEqual(paths.map((_, i) => `${i + 1}/12`));

  expect(printedPictureSrc('/data/', 'pictures/p0.jpg')).toBe(url('/tmp/tamarel-print-x/p0.jpg'));
  expect(printedPictureSrc('/data/', 'pictures/p7.jpg')).toBe(url('/data/pictures/p7.jpg'));
  expect(printedPictureSrc('/data/', 'pictures/other.jpg')).toBe('');
  expect(printedPictureSrc('/data/', '')).toBe('');
  // The failure is written to the log, with the host's own words.
  const logged = host.calls.filter((c) => c.cmd === 'plugin:log|log').map((c) => String(c.args.message));
  expect(logged).toEqual([expect.stringContaining('/data/pictures/p7.jpg: Impossible de lire cette image')]);
});

test('the pictures of a tree: every level, once each, none for an empty picture', () => {
  const leaf = (id: string, picture?: string): SkillNode => ({ id, title: id, depth: 2, picture });
  const tree: SkillNode[] = [
    { id: 'd1', title: 'd1', depth: 0, picture: 'pictures/domain.png', skills: [{ id: 'm1', title: 'm1', depth: 1, skills: [leaf('a', 'pictures/a.jpg'), leaf('b', ''), leaf('c')] }] },
    { id: 'd2', title: 'd2', depth: 0, skills: [{ id: 'm2', title: 'm2', depth: 1, skills: [leaf('d', 'pictures/a.jpg'), leaf('e', 'pictures/e.jpg')] }] },
  ];
  expect(skillPictures(tree)).toEqual(['pictures/domain.png', 'pictures/a.jpg', 'pictures/e.jpg']);
});
