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
 * Moves "settings.json", "data.sqlite", "pictures" and "backups" from the
 * data folder to `targetFolder`, all or nothing: everything is copied (or
 * linked) there and checked, then `configFile` is pointed at the target, and
 * only then are the old files removed. A database already in the target is
 * kept in its "backups". Fails, with both folders as they were, with a French
 * text (the folder holds other files, a copy differs, the system's cause).
 */
export function moveData(srcFolder: string, targetFolder: string, configFile: string): Promise<boolean> {
  return invoke<boolean>('move_data', { srcFolder, targetFolder, configFile });
}

/** What a chosen folder holds for a move: nothing of ours, or a data folder. */
export type FolderContents = 'empty' | 'data';

/**
 * Looks into a folder chosen for the data. Fails with a French text when it
 * holds anything but the program's own files: a move would replace what is
 * there, and the program never deletes a file it did not write.
 */
export function inspectDataFolder(folder: string): Promise<FolderContents> {
  return invoke<FolderContents>('inspect_data_folder', { folder });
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
 * system's print dialog. A PDF written to a file gets this title and author.
 * True once printed, false when the teacher cancelled the dialog; fails with
 * a French message saying why it did not print.
 */
export function printPage(info?: { title: string; author: string }): Promise<boolean> {
  return invoke<boolean>('print_page', info);
}

/**
 * Prints the calling window's page with no dialog into the PDF `folder`/`name`
 * (`name` a plain file name), with this title and author. The file appears
 * only once whole, replacing one of that name. Fails with a French message.
 */
export async function printPageTo(folder: string, name: string, info: { title: string; author: string }): Promise<void> {
  await invoke<boolean>('print_page_to', { folder, name, ...info });
}

/**
 * Begins printing the calling window's page a few pages at a time: into the
 * PDF `to.folder`/`to.name` when given, otherwise through the system's print
 * dialog; the booklet will have this title and author. True when the parts
 * can be printed, false when the teacher cancelled the dialog; fails with a
 * French message.
 */
export function printPartsBegin(to?: { folder: string; name: string }, info?: { title: string; author: string }): Promise<boolean> {
  return invoke<boolean>('print_parts_begin', to || info ? { ...to, ...info } : undefined);
}

/** Prints what the calling window's page shows the printing engine now as the next part. Fails with a French message. */
export async function printPart(): Promise<void> {
  await invoke<boolean>('print_part');
}

/**
 * Joins the parts printed into the booklet and writes it to its file (which
 * appears only once whole) or sends it to the printer chosen. Fails with a
 * French message; nothing is written then.
 */
export async function printPartsFinish(): Promise<void> {
  await invoke<boolean>('print_parts_finish');
}

/** Drops the parts printed so far; nothing is written. */
export async function printPartsAbandon(): Promise<void> {
  await invoke<null>('print_parts_abandon');
}

/**
 * Copies the data folder's "data.sqlite" to "backups/data-YYYY-MM-DD.sqlite"
 * (today's local date) and keeps the ten newest of these copies. Answers the
 * name of the file written, or null when there is no database yet or today's
 * copy is already there. Fails with a French text.
 */
export function backupDaily(dataFolder: string): Promise<string | null> {
  return invoke<string | null>('backup_daily', { dataFolder });
}

/**
 * Copies the data folder's "data.sqlite" into "backups" under a name that says
 * it was taken before the program changed the file's schema
 * ("data-avant-mise-a-jour-2026-12-17-143000.sqlite"). Answers that name.
 * Fails with a French text, nothing then left under the name.
 */
export function keepDatabaseBeforeUpgrade(dataFolder: string): Promise<string> {
  return invoke<string>('keep_database_before_upgrade', { dataFolder });
}

/** Progress of `exportBackup`: entries of the zip written so far, out of `total`. */
export interface BackupProgress {
  done: number;
  total: number;
}

/** The event that carries `BackupProgress` while an export runs. */
export const BACKUP_PROGRESS_EVENT = 'backup-progress';

/**
 * Writes one zip at `target` with the database, the settings and every
 * picture of the data folder, emitting BACKUP_PROGRESS_EVENT meanwhile.
 * Fails with a French text; nothing is then left under `target`'s name.
 */
export function exportBackup(dataFolder: string, target: string): Promise<boolean> {
  return invoke<boolean>('export_backup', { dataFolder, target });
}

/**
 * Checks that `path` is a backup this program can restore (an exported zip,
 * or one of the automatic copies of the database), touching nothing. Fails
 * with a French message that names the problem.
 */
export function checkBackup(path: string): Promise<boolean> {
  return invoke<boolean>('check_backup', { path });
}

/**
 * Puts the backup at `path` in place of the data folder's data, the current
 * "data.sqlite" kept in "backups". The page's connection to the database must
 * be closed before, and the program relaunched after. Fails with a French
 * message, the data folder then as it was.
 */
export function restoreBackup(path: string, dataFolder: string): Promise<boolean> {
  return invoke<boolean>('restore_backup', { path, dataFolder });
}
