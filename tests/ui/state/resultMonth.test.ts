import { afterEach, describe, expect, test } from 'vitest';
import { currentSchoolMonth, forgetMonth, rememberMonth, startingMonth } from '@ui/state/resultMonth';

afterEach(forgetMonth);

describe('the month a new result starts with', () => {
  test.each([
    { day: '2026-09-01', month: 'Septembre' },
    { day: '2026-12-16', month: 'Décembre' },
    { day: '2027-01-31', month: 'Janvier' },
    { day: '2027-08-31', month: 'Août' },
  ])('on $day, before any choice: $month', ({ day, month }) => {
    const today = new Date(`${day}T12:00:00`);
    expect(currentSchoolMonth(today)).toBe(month);
    expect(startingMonth(today)).toBe(month);
  });

  test('the month chosen last is offered for the rest of the session; an unknown text is not taken', () => {
    const today = new Date('2026-12-16T12:00:00');
    rememberMonth('Mars');
    rememberMonth('Avril');
    expect(startingMonth(today)).toBe('Avril');
    rememberMonth('');
    rememberMonth('Brumaire');
    expect(startingMonth(today)).toBe('Avril');
    forgetMonth();
    expect(startingMonth(today)).toBe('Décembre');
  });
});
