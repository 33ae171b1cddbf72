// The rules of the skills editor's tree that need no page: finding a node
// of the loaded tree, and the nodes kept open across reloads (by id, which
// a reload keeps).
import type { SkillNode } from '../../data/types';

export const DOMAIN_DEPTH = 0;
export const MAIN_SKILL_DEPTH = 1;
export const SKILL_DEPTH = 2;

/** The node `id` of the tree, at any depth. */
export function findNode(tree: readonly SkillNode[], id: string | null): SkillNode | null {
  if (id === null) return null;
  for (const node of tree) {
    if (node.id === id) return node;
    const found = findNode(node.skills ?? [], id);
    if (found) return found;
  }
  return null;
}

/** The open nodes with `id` opened too. */
export function expandAlso(expanded: readonly string[], id: string): string[] {
  return expanded.includes(id) ? [...expanded] : [...expanded, id];
}

/** Only domains and main skills take children; a skill is the last depth. */
export function canHaveChildren(depth: number): boolean {
  return depth < SKILL_DEPTH;
}

/**
 * Black or white, whichever reads better on `background` (a "#RRGGBB" text;
 * anything else, as typed halfway, reads in black).
 */
export function textColourOn(background: string): 'black' | 'white' {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(background.trim());
  if (!match) return 'black';
  const [r, g, b] = match.slice(1).map((h) => parseInt(h, 16) / 255);
  // Perceived brightness (ITU-R BT.601 weights).
  return 0.299 * r + 0.587 * g + 0.114 * b < 0.55 ? 'white' : 'black';
}

/** Where the node `id` stands among its siblings: its rank and their number (null when not in the tree). */
export function siblingPlace(tree: readonly SkillNode[], id: string): { index: number; count: number } | null {
  const index = tree.findIndex((node) => node.id === id);
  if (index >= 0) return { index, count: tree.length };
  for (const node of tree) {
    const found = siblingPlace(node.skills ?? [], id);
    if (found) return found;
  }
  return null;
}
