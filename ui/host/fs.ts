// File services of the host. Paths are absolute unless a base directory is
// given, in which case a relative path is taken inside it.
import { invoke } from './transport';

export enum BaseDirectory {
  Home = 11,
  Resource = 17,
  AppConfig = 21,
}

export interface FsOptions {
  dir?: BaseDirectory;
}

export function readTextFile(path: string, options: FsOptions = {}): Promise<string> {
  return invoke<string>('readTextFile', { path, options });
}

/** Creates or replaces the whole file; the host writes a temporary file and renames it. */
export async function writeFile(
  path: string,
  contents: Uint8Array | number[],
  options: FsOptions = {},
): Promise<void> {
  await invoke('writeFile', { path, contents: Array.from(contents), options });
}

export function writeTextFile(path: string, text: string, options: FsOptions = {}): Promise<void> {
  return writeFile(path, new TextEncoder().encode(text), options);
}

export async function createDir(
  path: string,
  options: { dir?: BaseDirectory; recursive?: boolean } = {},
): Promise<void> {
  await invoke('createDir', { path, options });
}

export async function renameFile(oldPath: string, newPath: string, options: FsOptions = {}): Promise<void> {
  await invoke('renameFile', { oldPath, newPath, options });
}

export function exists(path: string, options: FsOptions = {}): Promise<boolean> {
  return invoke<boolean>('exists', { path, options });
}
