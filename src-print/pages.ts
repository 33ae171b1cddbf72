// The booklet as the A4 sheets it prints on. Paged.js cuts the flowing
// booklet into page boxes, and that same cut is what the window shows and
// what the print operation draws, so the preview and the PDF never differ.
import { Previewer } from 'pagedjs';

let current: Previewer | null = null;
let queue: Promise<number> = Promise.resolve(0);

async function layOut(source: HTMLElement, target: HTMLElement, rules: string): Promise<number> {
  current?.polisher.destroy();
  current?.chunker.destroy();
  target.replaceChildren();
  const previewer = new Previewer();
  current = previewer;
  // Paged.js marks up what it is given: it gets a copy, the window's own booklet stays as Vue drew it.
  const flow = await previewer.preview(source.cloneNode(true), [{ [window.location.href]: rules }], target);
  return flow.total;
}

/**
 * Lays `source` out as pages inside `target`, after any layout still running
 * (two Paged.js runs at once would share the page's styles). Resolves with
 * the number of pages.
 */
export function layOutPages(source: HTMLElement, target: HTMLElement, rules: string): Promise<number> {
  queue = queue.catch(() => 0).then(() => layOut(source, target, rules));
  return queue;
}
