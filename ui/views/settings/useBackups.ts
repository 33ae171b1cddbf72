// "Exporter une sauvegarde" and "Restaurer une sauvegarde", apart from the
// dialog that shows them: the choosers, the work under way, and the restore
// that lets go of the database, has the host put the backup in its place and
// starts the program again on it.
import { computed, ref } from 'vue';
import { logFailure } from '../../data/AppError';
import { BACKUPS_DIR } from '../../data/constants';
import { dayOf } from '../../data/DataFolder';
import { Database } from '../../data/Database';
import { BACKUP_PROGRESS_EVENT, checkBackup, exportBackup, restoreBackup, type BackupProgress } from '../../host/commands';
import { openDialog, saveDialog } from '../../host/dialog';
import { listen, type UnlistenFn } from '../../host/events';
import { homeDir, join } from '../../host/path';
import { relaunch } from '../../host/process';
import { showFailure } from '../shell/failures';
import { notifyConfirmation } from '../shell/notify';

export type BackupWork = 'idle' | 'exporting' | 'checking' | 'restoring';

const CAPTIONS: Record<Exclude<BackupWork, 'idle'>, string> = {
  exporting: 'Export de la sauvegarde en cours…',
  checking: 'Vérification de la sauvegarde en cours…',
  restoring: 'Restauration de la sauvegarde en cours…',
};

/** The name the save chooser proposes: the day of the export, in local time. */
export function backupFileName(date: Date): string {
  return `Tamarel-sauvegarde-${dayOf(date)}.zip`;
}

/**
 * A file's path as the teacher reads it: from her home folder when the file
 * is inside it ("Documents/x.zip"), else the whole path. `home` may end with
 * "/"; an empty or root home shortens nothing.
 */
export function shownPath(path: string, home: string): string {
  const base = home.endsWith('/') ? home : home + '/';
  if (base === '/' || !path.startsWith(base) || path.length === base.length) return path;
  return path.slice(base.length);
}

/** The home folder, or '' when the host cannot tell: the path is then shown whole. */
async function homeOrNothing(): Promise<string> {
  try {
    return await homeDir();
  } catch (e) {
    logFailure('home folder unknown', e);
    return '';
  }
}

const EXPORT_FILTERS = [{ name: 'Sauvegarde de Tamarel', extensions: ['zip'] }];
// An exported zip, or one of the daily copies of the database in "backups".
const RESTORE_FILTERS = [{ name: 'Sauvegardes de Tamarel', extensions: ['zip', 'sqlite'] }];

function isProgress(payload: unknown): payload is BackupProgress {
  const p = payload as BackupProgress | null;
  return typeof p?.done === 'number' && typeof p.total === 'number';
}

/** `dataPath` gives the data folder at the moment of each action. */
export function useBackups(dataPath: () => string) {
  const work = ref<BackupWork>('idle');
  const progress = ref<BackupProgress | null>(null);
  const askRestore = ref(false);
  let chosen = '';

  const busy = computed(() => work.value !== 'idle');
  const caption = computed(() => (work.value === 'idle' ? '' : CAPTIONS[work.value]));
  /** Between 0 and 1 once the export has said how far it is; null while that is unknown. */
  const fraction = computed(() => {
    const p = progress.value;
    return p && p.total > 0 ? Math.min(1, p.done / p.total) : null;
  });

  async function exportData(): Promise<void> {
    if (busy.value) return;
    let target: string | null;
    try {
      target = await saveDialog({ defaultName: backupFileName(new Date()), filters: EXPORT_FILTERS });
    } catch (e) {
      showFailure(e);
      return;
    }
    if (typeof target !== 'string' || target === '') return;
    work.value = 'exporting';
    progress.value = null;
    let unlisten: UnlistenFn | undefined;
    try {
      // Listening before the export starts, so that its first steps are seen.
      unlisten = await listen<unknown>(BACKUP_PROGRESS_EVENT, (event) => {
        if (isProgress(event.payload)) progress.value = event.payload;
      });
      await exportBackup(dataPath(), target);
      notifyConfirmation(`Sauvegarde exportée dans ${shownPath(target, await homeOrNothing())}.`);
    } catch (e) {
      showFailure(e);
    } finally {
      unlisten?.();
      work.value = 'idle';
      progress.value = null;
    }
  }

  /** The chooser, then the host's check: only a sound backup leads to the question. */
  async function chooseBackup(): Promise<void> {
    if (busy.value) return;
    let path: string | null;
    try {
      // The daily copies are the backups most at hand.
      const folder = await join(dataPath(), BACKUPS_DIR);
      path = await openDialog({ multiple: false, filters: RESTORE_FILTERS, folder });
    } catch (e) {
      showFailure(e);
      return;
    }
    if (typeof path !== 'string' || path === '') return;
    work.value = 'checking';
    try {
      if ((await checkBackup(path)) !== true) return;
    } catch (e) {
      showFailure(e);
      return;
    } finally {
      work.value = 'idle';
    }
    chosen = path;
    askRestore.value = true;
  }

  /**
   * The connection is closed first: the host replaces "data.sqlite" by a
   * rename, and a connection kept open would go on writing to the old file.
   * A restore that fails has changed nothing, so the program goes on with
   * the same file opened again.
   */
  async function restoreChosen(): Promise<void> {
    if (busy.value || chosen === '') return;
    work.value = 'restoring';
    let database: Database;
    try {
      database = await Database.get();
      await database.disconnect();
    } catch (e) {
      showFailure(e);
      work.value = 'idle';
      return;
    }
    let restored = false;
    try {
      restored = (await restoreBackup(chosen, dataPath())) === true;
    } catch (e) {
      showFailure(e);
    }
    if (restored) {
      // Every list and page of this window shows the data from before: only
      // a new start shows the restored ones. A relaunch is never answered.
      try {
        await relaunch();
        return;
      } catch (e) {
        showFailure(e);
      }
    }
    await reopen(database);
    work.value = 'idle';
  }

  return { work, busy, caption, fraction, askRestore, exportData, chooseBackup, restoreChosen };
}

async function reopen(database: Database): Promise<void> {
  try {
    await database.reconnect();
  } catch (e) {
    // Without its database every page could only fail: a new start opens
    // the file again, or tells the teacher what is wrong with it.
    logFailure('opening the database again after a restore', e);
    await relaunch().catch(showFailure);
  }
}
