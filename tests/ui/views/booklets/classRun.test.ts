import { expect, test } from 'vitest';
import { endMessage, runClass, type RunPupil } from '@ui/views/booklets/classRun';

const pupils: RunPupil[] = ['Léa', 'Tom', 'Nina', 'Hugo'].map((name, i) => ({ id: `p${i}`, name, fileName: `${name}.pdf` }));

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
  );
  expect(end).toEqual({ written: ['Léa.pdf', 'Tom.pdf'], failed: [], stopped: true });
  expect(endMessage(end, '/d')).toBe('2 carnets créés dans /d\nArrêté avant la fin.');
  expect(endMessage({ written: ['a.pdf'], failed: [], stopped: false }, '/d')).toBe('1 carnet créé dans /d');
});
