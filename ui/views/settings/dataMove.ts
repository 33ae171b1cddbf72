// "Déplacer les données", apart from the dialog: which question a chosen
// folder gets.
import { DATABASE_FILE, LEGACY_STORE_FILE } from '../../data/constants';
import { exists } from '../../host/fs';
import { join } from '../../host/path';

/** What choosing a folder leads to. */
export type MovePlan = 'nothing' | 'overwrite-or-use' | 'move';

// The data path may be kept with a final separator, the chooser answers
// without one: both name the same folder.
function withoutFinalSeparator(path: string): string {
  return path.length > 1 ? path.replace(/\/+$/, '') : path;
}

export function sameFolder(a: string, b: string): boolean {
  return withoutFinalSeparator(a) === withoutFinalSeparator(b);
}

/**
 * The current data folder chosen again: nothing to do. A folder that already
 * holds a database, or the single-file store of older versions, is asked
 * about before anything replaces it.
 */
export async function planMove(chosen: string, current: string): Promise<MovePlan> {
  if (sameFolder(chosen, current)) return 'nothing';
  for (const file of [DATABASE_FILE, LEGACY_STORE_FILE]) {
    if (await exists(await join(chosen, file))) return 'overwrite-or-use';
  }
  return 'move';
}
