// The host's commands for the teacher's password and the data folder's
// upkeep at start. Each rejects with the host's error text.
import { invoke } from './transport';

/** The answer of `checkPassword`. */
export interface PasswordCheck {
  valid: boolean;
  /**
   * Set when the stored value is of the weaker form of earlier versions and
   * the password matched it: the value to store in its place.
   */
  upgraded: string | null;
}

/** The salted, slow form of a password, as the settings keep it. */
export function hashPassword(password: string): Promise<string> {
  return invoke<string>('hash_password', { password });
}

/** Whether `password` is the one whose stored form is `stored`. */
export function checkPassword(password: string, stored: string): Promise<PasswordCheck> {
  return invoke<PasswordCheck>('check_password', { password, stored });
}

/**
 * Removes what earlier runs of the program left behind (temporary files and
 * working folders) and makes the program's files private to the user.
 */
export async function tidyDataFolder(dataFolder: string, configFolder: string): Promise<void> {
  await invoke<{ removed: string[] }>('tidy_data_folder', { dataFolder, configFolder });
}
