import { shallowRef } from 'vue';
import type { SkillNode } from '@ui/data/printContract';
import { convertFileSrc } from '@ui/host/asset';
import { logError } from '@ui/host/log';
import { invoke } from '@ui/host/transport';

/**
 * The largest box a result's picture takes in any model, in pixels at the
 * 200 dpi the printed file keeps its photos at: 63 mm wide (the picture
 * column of "Liste par domaine") by 90 mm high (the tallest picture of a
 * table). Sharp on paper, and about a third of the pixels of a picture as
 * the data folder keeps it.
 */
export const PRINTED_PICTURE_BOX = { width: 496, height: 709 } as const;

// The host reduces two pictures at a time; a few more asked keep both busy
// across the round trips without queueing a whole booklet at once.
const IN_FLIGHT = 4;

// Absolute path of a picture -> the path of the file to show for it.
const printed = shallowRef<ReadonlyMap<string, string>>(new Map());

/** The URL of a picture stored relative to the data folder; empty for no picture. */
export function pictureSrc(basePicturePath: string, relative: string | undefined): string {
  return relative ? convertFileSrc(basePicturePath + relative) : '';
}

/**
 * The URL of a result's picture at its printed size; empty until
 * `preparePrintedPictures` has answered for it, so that the full-size
 * picture is never loaded nor drawn meanwhile.
 */
export function printedPictureSrc(basePicturePath: string, relative: string | undefined): string {
  const shown = relative ? printed.value.get(basePicturePath + relative) : undefined;
  return shown ? convertFileSrc(shown) : '';
}

/** Every picture of the results of a tree, relative to the data folder, once each. */
export function skillPictures(skills: readonly SkillNode[]): string[] {
  const found = new Set<string>();
  const walk = (nodes: readonly SkillNode[]) => {
    for (const node of nodes) {
      if (node.picture) found.add(node.picture);
      if (node.skills) walk(node.skills);
    }
  };
  walk(skills);
  return [...found];
}

/**
 * Asks the host for each picture at its printed size, a few at a time, and
 * resolves once every one has a file to show: the reduced copy, or the
 * picture itself when it could not be made. The host keeps what it made, so
 * asking again for the same booklet costs a round trip per picture.
 * `progress` hears how many pictures have an answer, out of how many.
 */
export async function preparePrintedPictures(paths: readonly string[], progress?: (done: number, total: number) => void): Promise<void> {
  const next = new Map<string, string>();
  const queue = [...new Set(paths)];
  const total = queue.length;
  const worker = async () => {
    for (let path = queue.shift(); path !== undefined; path = queue.shift()) {
      try {
        next.set(path, await invoke<string>('print_picture', { path, ...PRINTED_PICTURE_BOX }));
      } catch (e) {
        next.set(path, path);
        void logError(`Picture not reduced for printing, printed as it is: ${path}: ${String(e)}`, 'print').catch(() => {});
      }
      progress?.(next.size, total);
    }
  };
  await Promise.all(Array.from({ length: Math.min(IN_FLIGHT, queue.length) }, worker));
  printed.value = next;
}
