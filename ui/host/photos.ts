// The host's commands for sorting a batch of photos, typed. Each rejects with
// the host's French error text, as every call on the channel does.
import { invoke } from './transport';

/** A photo file found in what the teacher chose. */
export interface ListedPhoto {
  path: string;
  size: number;
  /** The file's modification time as local ISO text without a zone. */
  modified: string;
}

export interface PhotoListing {
  photos: ListedPhoto[];
  /** More photos than the limit were found: only the first ones are listed. */
  truncated: boolean;
  /** Files met that are not JPEG or PNG photos. */
  ignored: number;
  /** Chosen paths or sub-folders that could not be read, with the system's French text. */
  problems: { path: string; problem: string }[];
}

/** The photo files (JPEG, PNG) among the chosen files and folders, sub-folders included. */
export function listPhotos(paths: readonly string[], limit?: number): Promise<PhotoListing> {
  return invoke<PhotoListing>('list_photos', limit === undefined ? { paths: [...paths] } : { paths: [...paths], limit });
}

/** A photo ready to be sorted: an upright thumbnail file, its date and its fingerprints. */
export interface PhotoPreview {
  path: string;
  /** Absolute path of a small JPEG, shown through the asset scheme. */
  thumbnail: string;
  width: number;
  height: number;
  /** Local ISO text without a zone, "2025-10-14T09:30:00". */
  date: string;
  dateSource: 'exif' | 'file';
  sha256: string;
  /** The hash of the picture the import writes for this photo. */
  importSha256: string;
}

/** A photo that cannot be shown nor imported, with the French reason. */
export interface PhotoProblem {
  path: string;
  problem: string;
}

/** The thumbnail and date of one photo, or the reason it cannot be used (never a failed call for that). */
export function photoThumbnail(path: string): Promise<PhotoPreview | PhotoProblem> {
  return invoke<PhotoPreview | PhotoProblem>('photo_thumbnail', { path });
}

/**
 * Imports one photo as the single import does (`copy_picture`: upright,
 * at most 827 pixels wide), on the workers kept for photos so that a batch
 * uses both cores. `dest` is "<dataFolder>/pictures/<new UUID>.<extension>".
 */
export function importPhoto(src: string, dest: string, resize = true): Promise<boolean> {
  return invoke<boolean>('import_photo', { src, dest, resize });
}

/** The SHA-256 of every picture the data folder holds, to its path relative to the data folder. */
export async function knownPictureHashes(dataFolder: string): Promise<Set<string>> {
  const answer = await invoke<{ hashes: Record<string, string> }>('known_picture_hashes', { dataFolder });
  return new Set(Object.keys(answer.hashes));
}

const PHOTO_FILTER = { name: 'Photos', extensions: ['jpg', 'jpeg', 'png'] };

/**
 * Asks the teacher for photo files, several at once. Completes with the
 * chosen paths, empty when the chooser was cancelled.
 */
export async function choosePhotoFiles(): Promise<string[]> {
  const answer = await invoke<string[] | string | null>('openDialog', { options: { multiple: true, filters: [PHOTO_FILTER] } });
  return asPaths(answer);
}

/** Asks the teacher for a folder of photos (a phone's copied DCIM, say); empty when cancelled. */
export async function choosePhotoFolder(): Promise<string[]> {
  return asPaths(await invoke<string | null>('openDialog', { options: { directory: true } }));
}

function asPaths(answer: string[] | string | null): string[] {
  if (Array.isArray(answer)) return answer.filter((path) => path !== '');
  return typeof answer === 'string' && answer !== '' ? [answer] : [];
}
