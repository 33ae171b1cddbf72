// Path services of the host: base directories, joining and extensions.
import { BaseDirectory } from './fs';
import { invoke } from './transport';

export const sep = '/';

/**
 * The base directory joined with `path`. An empty path gives the directory
 * itself followed by "/"; under the resource directory ".." steps become
 * "_up_" and a leading "/" becomes "_root_".
 */
export function resolvePath(path: string, directory: BaseDirectory): Promise<string> {
  return invoke<string>('resolvePath', { path, directory });
}

/** The application configuration directory, ending with "/". */
export function appConfigDir(): Promise<string> {
  return resolvePath('', BaseDirectory.AppConfig);
}

/** The teacher's home folder, ending with "/". */
export function homeDir(): Promise<string> {
  return resolvePath('', BaseDirectory.Home);
}

export function resolveResource(path: string): Promise<string> {
  return resolvePath(path, BaseDirectory.Resource);
}

/** The parts with exactly one "/" between them. */
export function join(...paths: string[]): Promise<string> {
  return invoke<string>('join', { paths });
}

/** The extension of the last component, without its point; rejects when there is none. */
export function extname(path: string): Promise<string> {
  return invoke<string>('extname', { path });
}
