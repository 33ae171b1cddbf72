// The rules of a group result meeting what a pupil had, and the deletion question.
import { expect, test } from 'vitest';
import { deletionQuestion, isRecorded, mergeGroupResult, readStoredResult } from '@ui/data/skillResults';

const GROUP = { skillId: 's', comment: '', obtainingMonth: 'Février', valid: true, picture: '' };

test.each([
  { name: 'empty group fields keep the pupil’s', group: {}, former: { comment: 'Octobre', picture: 'p/a.jpg', obtainingMonth: 'Octobre' }, kept: { comment: 'Octobre', picture: 'p/a.jpg' } },
  { name: 'given group fields replace them', group: { comment: 'Groupe', picture: 'p/b.jpg' }, former: { comment: 'Octobre', picture: 'p/a.jpg' }, kept: { comment: 'Groupe', picture: 'p/b.jpg' } },
  { name: 'one of each', group: { picture: 'p/b.jpg' }, former: { comment: 'Octobre', picture: 'p/a.jpg' }, kept: { comment: 'Octobre', picture: 'p/b.jpg' } },
  { name: 'a former result without them', group: {}, former: {}, kept: { comment: '', picture: '' } },
  { name: 'a pupil’s sound note kept when the group brings none', group: { audio: '' }, former: { audio: 'sons/a.ogg' }, kept: { comment: '', picture: '', audio: 'sons/a.ogg' } },
  { name: 'the group’s sound note replaces the pupil’s', group: { audio: 'sons/b.ogg' }, former: { audio: 'sons/a.ogg' }, kept: { comment: '', picture: '', audio: 'sons/b.ogg' } },
  { name: 'a note that is not a text reads as none', group: {}, former: { audio: 12 as unknown as string }, kept: { comment: '', picture: '' } },
])('$name', ({ group, former, kept }) => {
  // The month and the validation are always the group's.
  // toStrictEqual: a result without a note must not gain an empty "audio" member.
  expect(mergeGroupResult({ ...GROUP, ...group }, former)).toStrictEqual({ ...GROUP, ...kept });
});

test.each([
  { data: null, result: {} },
  { data: 'pas du JSON', result: {} },
  { data: '12', result: {} },
  { data: '{"valid":true}', result: { valid: true } },
])('the stored text $data reads as $result', ({ data, result }) => {
  expect(readStoredResult(data)).toEqual(result);
});

test.each([
  { result: { comment: '', obtainingMonth: '', valid: false, picture: '' }, recorded: false },
  { result: {}, recorded: false },
  { result: { valid: true }, recorded: true },
  { result: { obtainingMonth: 'Mars' }, recorded: true },
  { result: { comment: 'x' }, recorded: true },
  { result: { picture: 'p/a.jpg' }, recorded: true },
  { result: { valid: false, audio: 'sons/a.ogg' }, recorded: true },
  { result: { audio: '' }, recorded: false },
])('$result recorded: $recorded', ({ result, recorded }) => {
  expect(isRecorded(result)).toBe(recorded);
});

test.each([
  { counts: { skills: 38, pupils: 25 }, text: 'Supprimer « Explorer le monde », ses 38 compétences et les résultats de 25 élèves ?' },
  { counts: { skills: 1, pupils: 1 }, text: 'Supprimer « Explorer le monde », son unique compétence et les résultats de 1 élève ?' },
  { counts: { skills: 2, pupils: 0 }, text: 'Supprimer « Explorer le monde » et ses 2 compétences ?' },
  { counts: { skills: 0, pupils: 0 }, text: 'Supprimer « Explorer le monde » ?' },
  { counts: null, text: 'Supprimer « Explorer le monde » ?' },
])('the question for $counts', ({ counts, text }) => {
  expect(deletionQuestion('Explorer le monde', counts)).toBe(text);
});
