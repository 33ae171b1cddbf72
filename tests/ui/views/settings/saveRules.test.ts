// The password rules of "Enregistrer", with a hash that shows what it was given.
import { describe, expect, test } from 'vitest';
import { decideSave, type PasswordEntries } from '@ui/views/settings/saveRules';

const hashing = {
  hash: async (text: string) => `H(${text})`,
  check: async (text: string, stored: string) => ({ valid: `H(${text})` === stored }),
};
const typed = (old: string, password: string, validation = password): PasswordEntries => ({ old, password, validation });

describe('decideSave', () => {
  test.each([
    { name: 'entries that differ stop the save', entries: typed('', 'abc', 'abd'), stored: '', expected: { save: false, mark: 'validation' } },
    { name: 'entries that differ stop it even with the right old password', entries: typed('old', 'abc', ''), stored: 'H(old)', expected: { save: false, mark: 'validation' } },
    { name: 'both empty keep no password', entries: typed('', ''), stored: '', expected: { save: true, password: '' } },
    { name: 'both empty keep the password set, without its old one', entries: typed('', ''), stored: 'H(old)', expected: { save: true, password: 'H(old)' } },
    { name: 'both empty with a wrong old password still save', entries: typed('wrong', ''), stored: 'H(old)', expected: { save: true, password: 'H(old)' } },
    { name: 'a first password is hashed without an old one', entries: typed('', 'abc'), stored: '', expected: { save: true, password: 'H(abc)' } },
    { name: 'a record without the key has no password', entries: typed('', 'abc'), stored: undefined, expected: { save: true, password: 'H(abc)' } },
    { name: 'a record whose key is not a text has no password', entries: typed('', ''), stored: null, expected: { save: true, password: '' } },
    { name: 'a new password with the right old one', entries: typed('old', 'new'), stored: 'H(old)', expected: { save: true, password: 'H(new)' } },
    { name: 'a new password with a wrong old one', entries: typed('olde', 'new'), stored: 'H(old)', expected: { save: false, mark: 'old' } },
    { name: 'a new password with the old one left empty', entries: typed('', 'new'), stored: 'H(old)', expected: { save: false, mark: 'old' } },
  ])('$name', async ({ entries, stored, expected }) => {
    expect(await decideSave(entries, stored, hashing)).toEqual(expected);
  });
});
