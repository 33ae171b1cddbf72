// The printed booklet's title and author, as a PDF reader shows them.
import { expect, test } from 'vitest';
import { defaultSettings } from '@ui/data/printContract';
import { documentInfo } from '@print/documentInfo';

const classroom = { id: 'c1', name: 'Moyenne section', startYear: 2025, archived: 0 };

test.each([
  { name: 'Léa Martin', school: 'École des Lilas', title: 'Carnet de suivi – Léa – 2025-2026', author: 'École des Lilas' },
  { name: 'Zoé', school: '', title: 'Carnet de suivi – Zoé – 2025-2026', author: '' },
  { name: '  Jean-Baptiste  de La Tour ', school: ' École du Parc ', title: 'Carnet de suivi – Jean-Baptiste – 2025-2026', author: 'École du Parc' },
])('$name at "$school"', ({ name, school, title, author }) => {
  const student = { id: 'p1', classroom: 'c1', name, evaluation: null };
  expect(documentInfo(student, classroom, { ...defaultSettings(), schoolName: school })).toEqual({ title, author });
});

test('a booklet of the whole cycle names the cycle in its title', () => {
  const student = { id: 'p1', classroom: 'c1', name: 'Léa Martin', evaluation: null };
  const earlier = [{ classroom: { id: 'c0', name: 'Petite section', startYear: 2024, archived: 1 }, student: { ...student, id: 'p0' }, skills: [] }];
  const settings = { ...defaultSettings(), schoolName: 'École des Lilas', startPeriod: 'Tout le cycle' };
  expect(documentInfo(student, classroom, settings, earlier).title).toBe('Carnet de suivi – Léa – Tout le cycle 2024-2026');
  expect(documentInfo(student, classroom, { ...settings, startPeriod: 'Septembre' }, earlier).title).toBe('Carnet de suivi – Léa – 2025-2026');
});
