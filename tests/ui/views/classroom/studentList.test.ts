// A pasted list: one pupil per line, names exactly as typed.
import { expect, test } from 'vitest';
import { splitStudentNames } from '@ui/views/classroom/studentList';

test.each([
  { name: 'an empty line between names and a final line break', text: 'Léa\n\nAdam\nZoé\n', expected: ['Léa', 'Adam', 'Zoé'] },
  { name: 'Windows line ends', text: 'Léa\r\nAdam\r\n\r\nZoé\r\n', expected: ['Léa', 'Adam', 'Zoé'] },
  { name: 'blanks kept, a line of spaces is a name', text: ' Léa \n   \nAdam', expected: [' Léa ', '   ', 'Adam'] },
  { name: 'only empty lines', text: '\n\r\n\n', expected: [] },
  { name: 'nothing', text: '', expected: [] },
  { name: 'one name without a line break', text: 'Zoé', expected: ['Zoé'] },
])('$name', ({ text, expected }) => {
  expect(splitStudentNames(text)).toEqual(expected);
});
