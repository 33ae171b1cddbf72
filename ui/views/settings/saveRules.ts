// What "Sauvegarder" does with the three password entries, apart from the
// dialog: a new password needs the same text twice, and the old one when a
// password is already set; leaving both new entries empty keeps the current
// password, as this dialog can set or change a password but never remove it.

export interface PasswordEntries {
  /** "Ancien mot de passe", only asked for while a password is set. */
  old: string;
  /** "Mot de passe". */
  password: string;
  /** "Validation". */
  validation: string;
}

/** Why nothing was saved, or the password digest to store. */
export type SaveDecision =
  | { save: false; mark: 'validation' | 'old' }
  | { save: true; password: string };

/** A record holds a password when its digest is a text that is not empty. */
export function hasPassword(stored: unknown): stored is string {
  return typeof stored === 'string' && stored !== '';
}

/** "Validation" is marked whenever it differs from "Mot de passe". */
export function validationDiffers(entries: PasswordEntries): boolean {
  return entries.password !== entries.validation;
}

/**
 * Decides the save. `stored` is the working copy's `password` (a record may
 * lack the key); `hash` is the host's SHA-256, which answers the digest as
 * the settings keep it, in upper-case hexadecimal.
 */
export async function decideSave(
  entries: PasswordEntries,
  stored: unknown,
  hash: (text: string) => Promise<string>,
): Promise<SaveDecision> {
  if (validationDiffers(entries)) return { save: false, mark: 'validation' };
  const current = hasPassword(stored) ? stored : '';
  if (entries.password === '') return { save: true, password: current };
  if (current !== '' && (await hash(entries.old)) !== current) return { save: false, mark: 'old' };
  return { save: true, password: await hash(entries.password) };
}
