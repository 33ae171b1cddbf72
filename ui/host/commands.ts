// The native commands of the host, typed. Each rejects with the host's error
// text (a string), as every call on the channel does.
import { invoke } from './transport';

/**
 * Copies a chosen picture to `dest`. With `resize` (how the pages always
 * call it) the copy is turned upright, reduced to at most 827 pixels wide and
 * re-encoded; the answer is false, with nothing written, when `src` has no
 * extension. Fails with "Error " followed by the reason.
 */
export function copyPicture(src: string, dest: string, resize = true): Promise<boolean> {
  return invoke<boolean>('copy_picture', { src, dest, resize });
}

/**
 * Moves "settings.json", "data.sqlite" and "pictures" from the data folder to
 * `targetFolder`, replacing the ones there. Fails with the system's text,
 * for example when the target is on another file system.
 */
export function moveData(srcFolder: string, targetFolder: string): Promise<boolean> {
  return invoke<boolean>('move_data', { srcFolder, targetFolder });
}

/** Shows the file in the desktop's file manager; answers at once, whatever happens there. */
export async function showInFolder(path: string): Promise<void> {
  await invoke<null>('show_in_folder', { path });
}

/** The SHA-256 digest of the text's UTF-8 bytes, as 64 upper-case hexadecimal digits. */
export function getSha256Hash(strToHash: string): Promise<string> {
  return invoke<string>('get_sha256_hash', { strToHash });
}

/** Opens the print window; fails when it is already open. */
export async function printNotebook(): Promise<void> {
  await invoke<null>('print_notebook');
}

/** The names of every entry of the folder, in the system's order; empty when it cannot be read. */
export function getAllPictures(picturesPath: string): Promise<string[]> {
  return invoke<string[]>('get_all_pictures', { picturesPath });
}

/**
 * Prints the calling window's page on A4 with 10 mm margins through the
 * system's print dialog. True once printed, false when the teacher cancelled
 * the dialog; fails with a French message saying why it did not print.
 */
export function printPage(): Promise<boolean> {
  return invoke<boolean>('print_page');
}
