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
