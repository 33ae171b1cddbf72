// The sorting's rules on dates: the school month of a photo, the school year
// it falls in, and the date as shown.
import { describe, expect, test } from 'vitest';
import { outsideSchoolYear, photoMonth, shownDate, sortedLabel } from '@ui/views/photos/photoSorting';

describe('the school month of a photo', () => {
  test.each([
    { date: '2025-09-01T08:00:00', month: 'Septembre' },
    { date: '2025-10-14T09:30:00', month: 'Octobre' },
    { date: '2025-12-31T23:59:59', month: 'Décembre' },
    { date: '2026-01-01T00:00:00', month: 'Janvier' },
    { date: '2026-03-05T10:00:00', month: 'Mars' },
    { date: '2026-08-31T18:00:00', month: 'Août' },
    { date: '2026-13-01T00:00:00', month: null },
    { date: '', month: null },
  ])('$date is in $month', ({ date, month }) => {
    expect(photoMonth(date)).toBe(month);
  });
});

describe('a photo outside the school year', () => {
  test.each([
    { date: '2025-09-01T00:00:00', startYear: 2025, outside: false },
    { date: '2026-08-31T23:59:59', startYear: 2025, outside: false },
    { date: '2026-03-05T10:00:00', startYear: 2025, outside: false },
    { date: '2025-08-31T23:59:59', startYear: 2025, outside: true },
    { date: '2026-09-01T00:00:00', startYear: 2025, outside: true },
    { date: '2024-10-14T09:30:00', startYear: 2025, outside: true },
    { date: 'pas une date', startYear: 2025, outside: false },
  ])('$date for the year starting in $startYear: $outside', ({ date, startYear, outside }) => {
    expect(outsideSchoolYear(date, startYear)).toBe(outside);
  });
});

test('dates and counts are written as a French reader reads them', () => {
  expect(shownDate('2025-10-04T09:05:00')).toBe('04/10/2025 09:05');
  expect(sortedLabel(1, 3)).toBe('1 photo triée');
  expect(sortedLabel(12, 12)).toBe('12 photos triées');
  expect(sortedLabel(2, 0)).toBe('2 photos triées : les élèves choisis avaient déjà cette compétence validée avec une photo.');
});
