// An earlier year's assessment is shown only when it holds some text.
import { describe, expect, test } from 'vitest';
import { hasAssessment } from '@ui/views/student/earlierSkills';

describe('hasAssessment', () => {
  test.each([
    { html: null, expected: false },
    { html: '', expected: false },
    // What the editor leaves once its text is erased.
    { html: '<div><br></div>', expected: false },
    { html: '<div>&nbsp; </div>\n', expected: false },
    { html: 'Une belle année.', expected: true },
    { html: '<div><b>À revoir</b></div>', expected: true },
  ])('$html → $expected', ({ html, expected }) => {
    expect(hasAssessment(html)).toBe(expected);
  });
});
