// The booklet as the A4 sheets it prints on. Paged.js cuts the flowing
// booklet into page boxes, and that same cut is what the window shows and
// what the print operation draws, so the preview and the PDF never differ.
import { Previewer } from 'pagedjs';

let current: Previewer | null = null;
let queue: Promise<number> = Promise.resolve(0);

/**
 * Paged.js keeps an element whole when it carries `data-break-inside`, not
 * when a style sheet says `break-inside: avoid`: the copy gets the attribute
 * wherever the drawn booklet's styles ask for it.
 */
function markUnbreakable(source: HTMLElement, copy: HTMLElement): void {
  const originals = source.querySelectorAll('*');
  const copies = copy.querySelectorAll('*');
  originals.forEach((element, index) => {
    if (getComputedStyle(element).breakInside === 'avoid') copies[index]?.setAttribute('data-break-inside', 'avoid');
  });
}

async function layOut(source: HTMLElement, target: HTMLElement, rules: string, progress?: (pages: number) => void): Promise<number> {
  current?.polisher.destroy();
  current?.chunker.destroy();
  target.replaceChildren();
  const previewer = new Previewer();
  current = previewer;
  // Paged.js cuts one page per frame: the window repaints between pages, the count with it.
  if (progress) previewer.on('page', () => progress(previewer.chunker.total));
  // Paged.js marks up what it is given: it gets a copy, the window's own booklet stays as Vue drew it.
  const copy = source.cloneNode(true) as HTMLElement;
  markUnbreakable(source, copy);
  const flow = await previewer.preview(copy, [{ [window.location.href]: rules }], target);
  return flow.total;
}

/**
 * Lays `source` out as pages inside `target`, after any layout still running
 * (two Paged.js runs at once would share the page's styles). Resolves with
 * the number of pages. `progress` hears the number of pages begun so far.
 */
export function layOutPages(source: HTMLElement, target: HTMLElement, rules: string, progress?: (pages: number) => void): Promise<number> {
  queue = queue.catch(() => 0).then(() => layOut(source, target, rules, progress));
  return queue;
}
