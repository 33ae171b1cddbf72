// The page rules as Paged.js reads them: parsed with the CSS parser Paged.js
// itself uses, the foot of the pages must say exactly the text given, whatever
// quotes or backslashes a class name holds, and the cover page has no foot.
import { describe, expect, test } from 'vitest';
// @ts-expect-error the parser ships no types; it is the one Paged.js reads its rules with.
import * as csstree from 'css-tree';
import { pageRules } from '@print/pageRules';

interface Node {
  type: string;
  name?: string;
  value?: string;
  property?: string;
  children?: { toArray(): Node[] };
  block?: Node;
  prelude?: Node;
}

/** The declarations of `property` in the at-rule `@name` nested in the `@page` rule whose prelude reads `prelude`. */
function marginBox(css: string, prelude: string, name: string): Node[] {
  const ast = csstree.parse(css) as Node;
  const pages = ast.children!.toArray().filter((r) => r.type === 'Atrule' && r.name === 'page' && (r.prelude ? csstree.generate(r.prelude) : '') === prelude);
  const boxes = pages.flatMap((p) => p.block!.children!.toArray()).filter((r) => r.type === 'Atrule' && r.name === name);
  return boxes.flatMap((b) => b.block!.children!.toArray()).filter((d) => d.type === 'Declaration' && d.property === 'content');
}

/** The strings of a `content` value, their quotes dropped and escapes undone as CSS defines them. */
function contentStrings(declaration: Node): string[] {
  const values: string[] = [];
  csstree.walk(declaration, (node: Node) => {
    if (node.type !== 'String') return;
    const raw = node.value!.slice(1, -1);
    values.push(raw.replace(/\\([0-9a-fA-F]{1,6}) ?|\\(.)/g, (_, hex: string | undefined, char: string | undefined) => (hex ? String.fromCodePoint(parseInt(hex, 16)) : char!)));
  });
  return values;
}

describe('page rules', () => {
  test.each([
    { name: 'plain', footer: 'Léa · Grande section B · 2025-2026' },
    { name: 'quotes', footer: 'Léa · CE1 "les Lilas" · 2025-2026' },
    { name: 'a backslash', footer: 'Léa · GS\\B · 2025-2026' },
  ])('the foot says the footer whole: $name', ({ footer }) => {
    const [left] = marginBox(pageRules(footer, true), '', 'bottom-left');
    expect(contentStrings(left)).toEqual([footer]);
    const [right] = marginBox(pageRules(footer, true), '', 'bottom-right');
    expect(csstree.generate(right)).toBe('content:"page " counter(page) " / " counter(pages)');
  });

  test('with a cover the first page has no foot; without one the first page is numbered too', () => {
    const withCover = marginBox(pageRules('Léa', true), ':first', 'bottom-left');
    expect(withCover.map((d) => csstree.generate(d))).toEqual(['content:none']);
    expect(marginBox(pageRules('Léa', false), ':first', 'bottom-left')).toEqual([]);
  });
});
