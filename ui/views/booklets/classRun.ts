// A class's booklets written one pupil after the other: the order, the stop
// between two pupils, and the words said at the end.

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
 * Writes each pupil's booklet through `printOne`, which answers null once the
 * file is whole or the reason it is not. A failed pupil does not stop the
 * others; `stopRequested` is looked at between two pupils, so a stop never
 * cuts a booklet in half.
 */
export async function runClass(
  pupils: readonly RunPupil[],
  printOne: (pupil: RunPupil) => Promise<string | null>,
  progress: (pupil: RunPupil, index: number) => void,
  stopRequested: () => boolean,
): Promise<RunEnd> {
  const end: RunEnd = { written: [], failed: [], stopped: false };
  for (const [index, pupil] of pupils.entries()) {
    if (stopRequested()) {
      end.stopped = true;
      break;
    }
    progress(pupil, index);
    let reason: string | null;
    try {
      reason = await printOne(pupil);
    } catch (e) {
      reason = e instanceof Error ? e.message : String(e);
    }
    if (reason === null) end.written.push(pupil.fileName);
    else end.failed.push({ name: pupil.name, reason });
  }
  return end;
}

/** "25 carnets créés dans /dossier", then each pupil not written, named. */
export function endMessage(end: RunEnd, folder: string): string {
  const count = end.written.length;
  const lines = [`${count} ${count === 1 ? 'carnet créé' : 'carnets créés'} dans ${folder}`];
  if (end.stopped) lines.push('Arrêté avant la fin.');
  for (const failure of end.failed) lines.push(`Carnet de ${failure.name} non créé : ${failure.reason}`);
  return lines.join('\n');
}
