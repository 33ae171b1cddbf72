// A long booklet printed a few pages at a time. The engine draws every page
// it is shown, with all its pictures, in one go and the page can run nothing
// meanwhile: shown 68 pages and 200 pictures, it took most of a gigabyte and
// froze the window for close to a minute. Shown a part at a time (the other
// pages out of the printed layout, never off the screen), it holds only that
// part's pictures, and the window counts the pages between parts. The host
// prints each part to a file of its own and joins them once all are done.
import { printPart, printPartsAbandon, printPartsBegin, printPartsFinish } from '@ui/host/commands';

/** Pages given to the engine at once: the print's memory grows with them, the number of parts and joins with their fewness. */
export const PAGES_PER_PART = 8;

/** What prints the parts: the host's commands for one destination. */
export interface PartPrinter {
  /** False when the teacher cancelled (the dialog); nothing has printed then. */
  begin(): Promise<boolean>;
  /** Prints the pages shown to the engine now as the next part. */
  part(): Promise<void>;
  /** Joins the parts into the booklet and sends it where it goes. */
  finish(): Promise<void>;
  /** Drops whatever parts were printed. */
  abandon(): Promise<void>;
}

/**
 * The host's print in parts: into the PDF `to.folder`/`to.name` when given,
 * otherwise through the system's print dialog; the booklet titled `info`.
 */
export function hostPartPrinter(to: { folder: string; name: string } | undefined, info: { title: string; author: string } | undefined): PartPrinter {
  return {
    begin: () => printPartsBegin(to, info),
    part: printPart,
    finish: printPartsFinish,
    abandon: printPartsAbandon,
  };
}

/** Each part's pages as [first, end) indexes: `count` pages cut every `perPart`. */
export function partRanges(count: number, perPart: number): Array<[number, number]> {
  const size = Math.max(1, Math.floor(perPart));
  const ranges: Array<[number, number]> = [];
  for (let first = 0; first < count; first += size) ranges.push([first, Math.min(count, first + size)]);
  return ranges;
}

/**
 * Lets the window draw what it was just told (two frames); a window out of
 * sight gets no frames, hence the time limit.
 */
export function framesShown(): Promise<void> {
  return new Promise<void>((shown) => {
    const limit = setTimeout(shown, 200);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(limit);
        shown();
      }),
    );
  });
}

/** Class of `content` while a part prints; print.css keeps the pages without PART_CLASS out of the printed layout. */
export const PRINTING_PART_CLASS = 'printing-part';
export const PART_CLASS = 'print-part';

interface Shown {
  page: HTMLElement;
  counterReset: string;
}

/**
 * Shows the engine the pages [first, end) only. The foot of a page counts
 * the pages before it, and a page out of the layout counts for nothing: the
 * part's first page starts the count where the whole booklet has it.
 */
function showOnly(content: HTMLElement, pages: HTMLElement[], first: number, end: number, previous: Shown | null): Shown {
  if (previous) previous.page.style.counterReset = previous.counterReset;
  content.classList.add(PRINTING_PART_CLASS);
  pages.forEach((page, index) => page.classList.toggle(PART_CLASS, index >= first && index < end));
  const page = pages[first];
  const kept = { page, counterReset: page.style.counterReset };
  page.style.counterReset = `page ${first}`;
  return kept;
}

function showAll(content: HTMLElement, pages: HTMLElement[], previous: Shown | null): void {
  if (previous) previous.page.style.counterReset = previous.counterReset;
  content.classList.remove(PRINTING_PART_CLASS);
  pages.forEach((page) => page.classList.remove(PART_CLASS));
}

export interface PrintInPartsOptions {
  pagesPerPart?: number;
  /** Resolves once the window has drawn the latest progress. */
  shown?: () => Promise<void>;
}

/**
 * Prints the pages laid out in `content` (its `.pagedjs_page` elements) part
 * after part through `printer`, telling `progress` which page the print is
 * at ("Impression en cours… page 9 / 68"). Without laid-out pages (`content`
 * null: the layout failed) the page prints as it is, in one part. True once printed, false when the teacher
 * cancelled; on a failure the parts printed are dropped and the error goes
 * on to the caller. The pages show as before once it has ended, whichever way.
 */
export async function printInParts(content: HTMLElement | null, printer: PartPrinter, progress: (text: string) => void, options: PrintInPartsOptions = {}): Promise<boolean> {
  const shown = options.shown ?? framesShown;
  const pages = content ? Array.from(content.querySelectorAll<HTMLElement>('.pagedjs_page')) : [];
  progress('Impression en cours…');
  await shown();
  if (!(await printer.begin())) return false;
  let current: Shown | null = null;
  try {
    if (!content || pages.length === 0) {
      await printer.part();
    } else {
      for (const [first, end] of partRanges(pages.length, options.pagesPerPart ?? PAGES_PER_PART)) {
        current = showOnly(content, pages, first, end, current);
        progress(`Impression en cours… page ${first + 1} / ${pages.length}`);
        await shown();
        await printer.part();
      }
      showAll(content, pages, current);
      current = null;
      progress('Impression en cours…');
    }
    await printer.finish();
    return true;
  } catch (e) {
    await printer.abandon().catch(() => undefined);
    throw e;
  } finally {
    if (content) showAll(content, pages, current);
  }
}
