// The pupil chooser's rules: the inverse choice and the counting label.
import { expect, test } from 'vitest';
import { chosenCountLabel, invertChoice } from '@ui/components/studentsChoice';

test.each([
  { name: 'two of five', chosen: ['b', 'd'], inverse: ['a', 'c', 'e'] },
  { name: 'chosen out of order', chosen: ['e', 'a'], inverse: ['b', 'c', 'd'] },
  { name: 'none', chosen: [], inverse: ['a', 'b', 'c', 'd', 'e'] },
  { name: 'all', chosen: ['a', 'b', 'c', 'd', 'e'], inverse: [] },
  { name: 'a pupil no longer in the class', chosen: ['a', 'z'], inverse: ['b', 'c', 'd', 'e'] },
])('the inverse of $name, in the order of the pupils', ({ chosen, inverse }) => {
  expect(invertChoice(['a', 'b', 'c', 'd', 'e'], chosen)).toEqual(inverse);
});

test.each([
  { count: 0, label: 'Aucun élève sélectionné' },
  { count: 1, label: '1 élève sélectionné' },
  { count: 2, label: '2 élèves sélectionnés' },
  { count: 28, label: '28 élèves sélectionnés' },
])('$count chosen: "$label"', ({ count, label }) => {
  expect(chosenCountLabel(count)).toBe(label);
});
