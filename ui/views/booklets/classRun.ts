// A class's booklets written one pupil after the other: the order, the stop
// between two pupils, the watch over a print window that stops answering,
// and the words said at the end.

import type { PrintDocument } from '../../data/printContract';

export interface RunPupil {
  id: string;
  name: string;
  fileName: string;
}

export interface RunEnd {
  written: string[];
  /** Each pupil whose booklet was not written, with the reason. */
  failed: { name: string; reason: string }[];
  stopped: boolean;
}

/**
 * How long a booklet may go without a sign of life from the print window. A
 * large booklet on a loaded machine takes minutes, but the window says it is
 * still at work every few seconds while its page can run; only silence counts.
 */
export interface RunWatch {
  /** Silence after which the print window is looked for, in case it was closed. */
  lookAfterMs: number;
  /** Silence after which the booklet is given up and the run ends. */
  giveUpAfterMs: number;
  /** True when the print window was gone and a new one is open and listening now. */
  reopened: () => Promise<boolean>;
}

/**
 * The print window says it is at work every two seconds while its page can
 * run: ten seconds of silence are worth a look, five minutes are the end.
 */
export const RUN_WATCH = { lookAfterMs: 10000, giveUpAfterMs: 300000 };

export const WINDOW_CLOSED = "la fenêtre d'impression a été fermée.";
export const WINDOW_SILENT = "la fenêtre d'impression ne répond plus.";

const reasonOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

/**
 * Runs one booklet under the watch: completes with `work`'s answer, or with
 * why it was given up and whether the run can go on (a window closed and
 * opened again can take the next pupil, a silent one cannot).
 */
function watched(
  work: (alive: () => void) => Promise<string | null>,
  watch: RunWatch,
): Promise<{ reason: string | null; goOn: boolean }> {
  return new Promise((resolve) => {
    let last = Date.now();
    // The window is looked for at most once per `lookAfterMs`: a silent one still there is left to the give-up.
    let nextLook = 0;
    let settled = false;
    const finish = (reason: string | null, goOn: boolean) => {
      if (settled) return;
      settled = true;
      clearInterval(timer);
      resolve({ reason, goOn });
    };
    const timer = setInterval(
      () => {
        const now = Date.now();
        if (now - last >= watch.giveUpAfterMs) finish(WINDOW_SILENT, false);
        else if (now - last >= watch.lookAfterMs && now >= nextLook) {
          nextLook = Infinity;
          watch
            .reopened()
            .catch(() => false)
            .then((gone) => {
              if (gone) finish(WINDOW_CLOSED, true);
              else nextLook = Date.now() + watch.lookAfterMs;
            });
        }
      },
      Math.min(1000, watch.lookAfterMs / 4),
    );
    work(() => (last = Date.now())).then(
      (reason) => finish(reason, true),
      (e: unknown) => finish(reasonOf(e), true),
    );
  });
}

/**
 * Writes each pupil's booklet through `printOne`, which answers null once the
 * file is whole or the reason it is not, and calls `alive` whenever the print
 * window says it is still at work. A failed pupil does not stop the others;
 * `stopRequested` is looked at between two pupils, so a stop never cuts a
 * booklet in half. A print window closed meanwhile costs the pupil it was
 * making and is opened again for the next; one that stays silent ends the run.
 */
export async function runClass(
  pupils: readonly RunPupil[],
  printOne: (pupil: RunPupil, alive: () => void) => Promise<string | null>,
  progress: (pupil: RunPupil, index: number) => void,
  stopRequested: () => boolean,
  watch: RunWatch,
): Promise<RunEnd> {
  const end: RunEnd = { written: [], failed: [], stopped: false };
  for (const [index, pupil] of pupils.entries()) {
    if (stopRequested()) {
      end.stopped = true;
      break;
    }
    progress(pupil, index);
    const { reason, goOn } = await watched((alive) => printOne(pupil, alive), watch);
    if (reason === null) end.written.push(pupil.fileName);
    else end.failed.push({ name: pupil.name, reason });
    if (!goOn) {
      end.stopped = index < pupils.length - 1;
      break;
    }
  }
  return end;
}

/** "25 carnets créés dans /dossier" ("25 synthèses créées…" for the summaries), then each pupil not written, named. */
export function endMessage(end: RunEnd, folder: string, document: PrintDocument = 'booklet'): string {
  const count = end.written.length;
  const made =
    document === 'synthesis' ? (count === 1 ? 'synthèse créée' : 'synthèses créées') : count === 1 ? 'carnet créé' : 'carnets créés';
  const lines = [`${count} ${made} dans ${folder}`];
  if (end.stopped) lines.push('Arrêté avant la fin.');
  const what = document === 'synthesis' ? 'Synthèse' : 'Carnet';
  for (const failure of end.failed) lines.push(`${what} de ${failure.name} non créé${document === 'synthesis' ? 'e' : ''} : ${failure.reason}`);
  return lines.join('\n');
}
