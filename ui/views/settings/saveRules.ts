// What "Enregistrer" does with the three password entries, apart from the
// dialog: a new password needs the same text twice, and the old one when a
// password is already set; leaving both new entries empty keeps the current
// password, as this dialog can set or change a password but never remove it.

export interface PasswordEntries {
  /** "Ancien mot de passe", only asked for while a password is set. */
  old: string;
  /** "Mot de passe". */
  password: string;
  /** "Confirmer le mot de passe". */
  validation: string;
}

/** Why nothing was saved, or the password's stored form. */
export type SaveDecision =
  | { save: false; mark: 'validation' | 'old' }
  | { save: true; password: string };

/** A record holds a password when its digest is a text that is not empty. */
export function hasPassword(stored: unknown): stored is string {
  return typeof stored === 'string' && stored !== '';
}

/** "Confirmer le mot de passe" is marked whenever it differs from "Mot de passe". */
export function validationDiffers(entries: PasswordEntries): boolean {
  return entries.password !== entries.validation;
}

/** The host's password operations, as the dialog gives them. */
export interface PasswordHashing {
  hash: (password: string) => Promise<string>;
  check: (password: string, stored: string) => Promise<{ valid: boolean }>;
}

/**
 * Decides the save. `stored` is the working copy's `password` (a record may
 * lack the key): the salted form the host's `hash` makes, or the bare digest
 * of earlier versions, which the host's `check` still accepts.
 */
export async function decideSave(
  entries: PasswordEntries,
  stored: unknown,
  hashing: PasswordHashing,
): Promise<SaveDecision> {
  if (validationDiffers(entries)) return { save: false, mark: 'validation' };
  const current = hasPassword(stored) ? stored : '';
  if (entries.password === '') return { save: true, password: current };
  if (current !== '' && !(await hashing.check(entries.old, current)).valid) return { save: false, mark: 'old' };
  return { save: true, password: await hashing.hash(entries.password) };
}
