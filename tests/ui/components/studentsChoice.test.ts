// The pupil chooser's rules: the inverse choice, the counting labels, and
// who already has the skill.
import { expect, test } from 'vitest';
import {
  alreadyCountLabel,
  alreadyNote,
  alreadyValidated,
  chosenCountLabel,
  defaultChoice,
  invertChoice,
  validatedLabel,
} from '@ui/components/studentsChoice';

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

test('pupils with the skill validated are found with their month, and left out of the default choice', () => {
  const already = alreadyValidated([
    { student: 'a', data: '{"comment":"","obtainingMonth":"Octobre","valid":true,"picture":""}' },
    { student: 'b', data: '{"comment":"","obtainingMonth":"Mars","valid":false,"picture":""}' },
    { student: 'c', data: null },
    { student: 'd', data: '{"valid":true}' },
    { student: 'e', data: 'abîmé' },
  ]);
  expect(already).toEqual({ a: 'Octobre', d: '' });
  expect(defaultChoice(['a', 'b', 'c', 'd', 'e'], already)).toEqual(['b', 'c', 'e']);
  expect([alreadyNote('Octobre'), alreadyNote('')]).toEqual(['déjà validée en Octobre', 'déjà validée']);
});

test.each([
  { count: 0, already: '', validated: 'La compétence a été validée pour 0 élèves.' },
  { count: 1, already: '1 élève a déjà cette compétence validée', validated: 'La compétence a été validée pour 1 élève.' },
  { count: 3, already: '3 élèves ont déjà cette compétence validée', validated: 'La compétence a été validée pour 3 élèves.' },
])('the labels for $count', ({ count, already, validated }) => {
  expect(alreadyCountLabel(count)).toBe(already);
  expect(validatedLabel(count)).toBe(validated);
});
