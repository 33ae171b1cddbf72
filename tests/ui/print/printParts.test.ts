// @vitest-environment happy-dom
// The booklet printed a part at a time: which pages the engine is shown for
// each part, the page numbers their feet count from, and the pages left as
// they were whichever way the print ends.
import { describe, expect, test, vi } from 'vitest';
import { PART_CLASS, PRINTING_PART_CLASS, partRanges, printInParts, type PartPrinter } from '@print/printParts';

test.each([
  [0, 8, []],
  [8, 8, [[0, 8]]],
  [17, 8, [[0, 8], [8, 16], [16, 17]]],
  [3, 0, [[0, 1], [1, 2], [2, 3]]],
])('%i pages cut every %i make the parts %j', (count, perPart, ranges) => {
  expect(partRanges(count, perPart)).toEqual(ranges);
});

function laidOut(count: number): HTMLElement {
  const content = document.createElement('div');
  content.id = 'content';
  const sheets = document.createElement('div');
  sheets.className = 'pagedjs_pages';
  for (let i = 0; i < count; i++) {
    const page = document.createElement('div');
    page.className = 'pagedjs_page';
    page.dataset.index = String(i);
    sheets.append(page);
  }
  content.append(sheets);
  document.body.replaceChildren(content);
  return content;
}

interface Seen {
  printing: boolean;
  shown: number[];
  counterResets: string[];
}

/** A printer that notes, at each part, what the engine would be shown. */
function recorder(content: HTMLElement, failAt = -1, begins = true) {
  const calls: string[] = [];
  const parts: Seen[] = [];
  const pages = () => [...content.querySelectorAll<HTMLElement>('.pagedjs_page')];
  const printer: PartPrinter = {
    begin: vi.fn(async () => {
      calls.push('begin');
      return begins;
    }),
    part: vi.fn(async () => {
      calls.push('part');
      parts.push({
        printing: content.classList.contains(PRINTING_PART_CLASS),
        shown: pages().filter((p) => p.classList.contains(PART_CLASS)).map((p) => Number(p.dataset.index)),
        counterResets: pages().map((p) => p.style.counterReset),
      });
      if (parts.length - 1 === failAt) throw "L'impression a échoué : disque plein.";
    }),
    finish: vi.fn(async () => void calls.push('finish')),
    abandon: vi.fn(async () => void calls.push('abandon')),
  };
  return { printer, calls, parts };
}

const untouched = (content: HTMLElement) => {
  expect(content.classList.contains(PRINTING_PART_CLASS)).toBe(false);
  expect(content.querySelectorAll(`.${PART_CLASS}`)).toHaveLength(0);
  expect([...content.querySelectorAll<HTMLElement>('.pagedjs_page')].map((p) => p.style.counterReset)).toEqual(
    [...content.querySelectorAll('.pagedjs_page')].map((_, i) => (i === 9 ? 'chapter 2' : '')),
  );
};

describe('printInParts', () => {
  test("shows the engine each part's pages alone, its first page counting on from the pages before it", async () => {
    const content = laidOut(17);
    // A reset of the page's own is given back once printed.
    content.querySelectorAll<HTMLElement>('.pagedjs_page')[9].style.counterReset = 'chapter 2';
    const { printer, calls, parts } = recorder(content);
    const progress: string[] = [];
    await expect(printInParts(content, printer, (text) => progress.push(text), { pagesPerPart: 8, shown: async () => {} })).resolves.toBe(true);

    expect(calls).toEqual(['begin', 'part', 'part', 'part', 'finish']);
    expect(parts.map((p) => p.printing)).toEqual([true, true, true]);
    expect(parts.map((p) => p.shown)).toEqual([[0, 1, 2, 3, 4, 5, 6, 7], [8, 9, 10, 11, 12, 13, 14, 15], [16]]);
    // Exactly one page carries the count at each part: the part's first.
    expect(parts.map((p) => p.counterResets.flatMap((reset, i) => (reset && reset !== 'chapter 2' ? [[i, reset]] : [])))).toEqual([
      [[0, 'page 0']],
      [[8, 'page 8']],
      [[16, 'page 16']],
    ]);
    expect(progress).toEqual([
      'Impression en cours…',
      'Impression en cours… page 1 / 17',
      'Impression en cours… page 9 / 17',
      'Impression en cours… page 17 / 17',
      'Impression en cours…',
    ]);
    untouched(content);
  });

  test('a part that fails drops the parts printed, stops there and leaves the pages as they were', async () => {
    const content = laidOut(17);
    content.querySelectorAll<HTMLElement>('.pagedjs_page')[9].style.counterReset = 'chapter 2';
    const { printer, calls } = recorder(content, 1);
    await expect(printInParts(content, printer, () => {}, { pagesPerPart: 8, shown: async () => {} })).rejects.toBe("L'impression a échoué : disque plein.");
    expect(calls).toEqual(['begin', 'part', 'part', 'abandon']);
    untouched(content);
  });

  test('a failed join is dropped too', async () => {
    const content = laidOut(3);
    const { printer, calls } = recorder(content);
    printer.finish = vi.fn(async () => {
      throw "L'impression a échoué : fichier illisible.";
    });
    await expect(printInParts(content, printer, () => {}, { shown: async () => {} })).rejects.toBe("L'impression a échoué : fichier illisible.");
    expect(calls).toEqual(['begin', 'part', 'abandon']);
  });

  test('a cancelled dialog prints nothing', async () => {
    const content = laidOut(5);
    const { printer, calls } = recorder(content, -1, false);
    await expect(printInParts(content, printer, () => {}, { shown: async () => {} })).resolves.toBe(false);
    expect(calls).toEqual(['begin']);
  });

  test.each([
    ['no page laid out', false],
    ['the layout failed', true],
  ])('a booklet with %s prints as it shows, in one part', async (_, failed) => {
    const content = laidOut(failed ? 4 : 0);
    const { printer, calls, parts } = recorder(content);
    await expect(printInParts(failed ? null : content, printer, () => {}, { shown: async () => {} })).resolves.toBe(true);
    expect(calls).toEqual(['begin', 'part', 'finish']);
    expect(parts[0].printing).toBe(false);
    expect(parts[0].shown).toEqual([]);
  });
});
