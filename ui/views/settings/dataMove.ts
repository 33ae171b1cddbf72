// "Déplacer les données", apart from the dialog: which question a chosen
// folder gets.
import { inspectDataFolder } from '../../host/commands';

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
 * about before anything replaces it. A folder holding anything else than the
 * program's own files is refused before any question: the promise rejects
 * with the host's French text.
 */
export async function planMove(chosen: string, current: string): Promise<MovePlan> {
  if (sameFolder(chosen, current)) return 'nothing';
  return (await inspectDataFolder(chosen)) === 'data' ? 'overwrite-or-use' : 'move';
}
