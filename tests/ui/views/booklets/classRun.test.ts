import { afterEach, expect, test, vi } from 'vitest';
import { endMessage, runClass, WINDOW_CLOSED, WINDOW_SILENT, type RunPupil, type RunWatch } from '@ui/views/booklets/classRun';

const pupils: RunPupil[] = ['Léa', 'Tom', 'Nina', 'Hugo'].map((name, i) => ({ id: `p${i}`, name, fileName: `${name}.pdf` }));
const windowThere: RunWatch = { lookAfterMs: 10000, giveUpAfterMs: 300000, reopened: async () => false };
const never = new Promise<string | null>(() => {});

afterEach(() => {
  vi.useRealTimers();
});

test('a failing pupil is named and the others are made', async () => {
  const seen: string[] = [];
  const end = await runClass(
    pupils,
    async (p) => {
      if (p.name === 'Tom') return 'Espace disque insuffisant';
      if (p.name === 'Nina') throw new Error('gone');
      return null;
    },
    (p, i) => seen.push(`${i + 1} ${p.name}`),
    () => false,
    windowThere,
  );
  expect(seen).toEqual(['1 Léa', '2 Tom', '3 Nina', '4 Hugo']);
  expect(end.written).toEqual(['Léa.pdf', 'Hugo.pdf']);
  expect(endMessage(end, '/home/x/Carnets')).toBe(
    ['2 carnets créés dans /home/x/Carnets', 'Carnet de Tom non créé : Espace disque insuffisant', 'Carnet de Nina non créé : gone'].join('\n'),
  );
});

test('a stop asked during the second booklet lets it end and starts no other', async () => {
  let stop = false;
  const end = await runClass(
    pupils,
    async (p) => {
      if (p.name === 'Tom') stop = true;
      return null;
    },
    () => {},
    () => stop,
    windowThere,
  );
  expect(end).toEqual({ written: ['Léa.pdf', 'Tom.pdf'], failed: [], stopped: true });
  expect(endMessage(end, '/d')).toBe('2 carnets créés dans /d\nArrêté avant la fin.');
  expect(endMessage({ written: ['a.pdf'], failed: [], stopped: false }, '/d')).toBe('1 carnet créé dans /d');
  expect(endMessage({ written: ['a.pdf'], failed: [], stopped: false }, '/d', 'synthesis')).toBe('1 synthèse créée dans /d');
  expect(endMessage({ ...end, failed: [{ name: 'Tom', reason: 'gone' }] }, '/d', 'synthesis')).toBe(
    '2 synthèses créées dans /d\nArrêté avant la fin.\nSynthèse de Tom non créée : gone',
  );
});

test('a print window closed during a booklet costs that pupil only: it is opened again for the next', async () => {
  vi.useFakeTimers();
  const looks: number[] = [];
  const start = Date.now();
  let open = true;
  const end = runClass(
    pupils,
    // The window is closed while it makes Tom's booklet: no answer ever comes.
    async (p) => (p.name === 'Tom' ? ((open = false), never) : null),
    () => {},
    () => false,
    {
      ...windowThere,
      reopened: async () => {
        looks.push(Date.now() - start);
        const gone = !open;
        open = true;
        return gone;
      },
    },
  );
  await vi.advanceTimersByTimeAsync(9000);
  expect(looks).toEqual([]);
  await vi.advanceTimersByTimeAsync(3000);
  expect(await end).toEqual({ written: ['Léa.pdf', 'Nina.pdf', 'Hugo.pdf'], failed: [{ name: 'Tom', reason: WINDOW_CLOSED }], stopped: false });
  expect(looks).toHaveLength(1);
});

test('a booklet that takes long is waited for while the window says it is at work, a silent one ends the run', async () => {
  vi.useFakeTimers();
  let looks = 0;
  const end = runClass(
    pupils,
    (p, alive) => {
      // Léa's booklet takes twelve minutes, with a sign of life every two seconds.
      if (p.name === 'Léa') {
        return new Promise((resolve) => {
          const beat = setInterval(alive, 2000);
          setTimeout(() => (clearInterval(beat), resolve(null)), 12 * 60000);
        });
      }
      return never;
    },
    () => {},
    () => false,
    { ...windowThere, reopened: async () => (looks++, false) },
  );
  await vi.advanceTimersByTimeAsync(12 * 60000);
  expect(looks).toBe(0);
  // Tom's: nothing at all, the window still there when looked for.
  await vi.advanceTimersByTimeAsync(300000 + 1000);
  const ended = await end;
  expect(ended).toEqual({ written: ['Léa.pdf'], failed: [{ name: 'Tom', reason: WINDOW_SILENT }], stopped: true });
  // Looked for every ten seconds or so, not at every tick.
  expect(looks).toBeGreaterThan(20);
  expect(looks).toBeLessThanOrEqual(30);
  expect(endMessage(ended, '/d')).toBe("1 carnet créé dans /d\nArrêté avant la fin.\nCarnet de Tom non créé : la fenêtre d'impression ne répond plus.");
});
