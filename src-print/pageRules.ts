// The rules Paged.js reads to cut the booklet into pages. The page box is
// the printable area, not the sheet: the print operation's page setup
// already keeps 10 mm margins around it and ignores any size given by CSS.
//
// The engine lays a printed document out at least as wide as the sheet
// times 1.25 (about 744 CSS px for A4) and shrinks that width into the
// printable 190 mm. A page box of 200 mm (756 px) is wider than that
// minimum, so it alone sets the shrink: 190/200, the same on every machine.
// Its height keeps the printable area's shape, less one millimetre so that
// a page rounded up never spills a blank page after it.

/** The page box in the booklet's own millimetres, which print at 95 %. */
export const PAGE_WIDTH_MM = 200;
export const PAGE_HEIGHT_MM = 280;
export const FOOT_MM = 13;

/** A text put in a CSS string: quotes, backslashes and line breaks escaped. */
export function cssString(text: string): string {
  return `"${text.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\r?\n/g, '\\A ')}"`;
}

/**
 * The rules Paged.js reads: the page box, its foot ("Léa · Grande section B
 * · 2025-2026" on the left, "page 2 / 9" on the right) on every page but a
 * cover, and which boxes keep to the next one.
 */
export function pageRules(footer: string, withCover: boolean): string {
  const cover = withCover
    ? `@page :first {
  margin: 0;
  @bottom-left { content: none; }
  @bottom-right { content: none; }
}`
    : '';
  return `@page {
  size: ${PAGE_WIDTH_MM}mm ${PAGE_HEIGHT_MM}mm;
  margin: 0 0 ${FOOT_MM}mm 0;
  @bottom-left {
    content: ${cssString(footer)};
    font-size: 10pt;
    color: #555;
    vertical-align: bottom;
  }
  @bottom-right {
    content: "page " counter(page) " / " counter(pages);
    font-size: 10pt;
    color: #555;
    vertical-align: bottom;
  }
}
${cover}
h2, h3, h4, h5, .month-title, .domain-title { break-after: avoid; }
#cover-sheet { break-after: page; }
#evaluation-page { break-before: page; }
`;
}
