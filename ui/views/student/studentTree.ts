// The rules of the pupil's tree that need no page: the progress counters of
// domains and main skills, the filter, and finding a node by id (ids are
// shared by every pupil's copy of a classroom entry, so a selection or an
// open node carries over from one pupil to the next).
import type { SkillNode } from '../../data/types';
import { foldForSearch } from '../../data/frenchOrder';
import { SKILL_DEPTH } from '../classroom/skillsTree';

/** A node of the pupil's tree; domains and main skills carry their counters once loaded. */
export interface StudentNode extends SkillNode {
  /** Validated skills below the node. */
  validated?: number;
  /** Skills below the node. */
  skillsCount?: number;
  skills?: StudentNode[];
}

/**
 * Gives every main skill the count of its skills and of its validated skills,
 * and every domain the sums of its main skills'. The tree is changed in place
 * and given back.
 */
export function addCounters(tree: SkillNode[]): StudentNode[] {
  for (const domain of tree as StudentNode[]) {
    domain.validated = 0;
    domain.skillsCount = 0;
    for (const mainSkill of domain.skills ?? []) {
      const skills = mainSkill.skills ?? [];
      mainSkill.skillsCount = skills.length;
      mainSkill.validated = skills.filter((skill) => skill.valid === true).length;
      domain.validated += mainSkill.validated;
      domain.skillsCount += mainSkill.skillsCount;
    }
  }
  return tree as StudentNode[];
}

/** A domain or main skill shows its gauge once something below it is validated. */
export function showsGauge(node: StudentNode, showProgression: boolean): boolean {
  return showProgression && node.depth < SKILL_DEPTH && (node.validated ?? 0) > 0;
}

/** Letter case and accents are ignored: "denombrer" finds "Dénombrer". */
export function titleMatches(title: string, filter: string): boolean {
  return foldForSearch(title).includes(foldForSearch(filter));
}

/**
 * The tree as the filter shows it: the nodes whose title matches, with their
 * ancestors; an ancestor keeps only the children that match or lead to a
 * match. An empty filter shows the whole tree.
 */
export function filterTree(tree: StudentNode[], filter: string): StudentNode[] {
  if (filter === '') return tree;
  const keep = (nodes: StudentNode[]): StudentNode[] =>
    nodes.flatMap((node) => {
      if (!node.skills) return titleMatches(node.title, filter) ? [node] : [];
      const children = keep(node.skills);
      return children.length > 0 || titleMatches(node.title, filter) ? [{ ...node, skills: children }] : [];
    });
  return keep(tree);
}

/** Only a filter of four characters or more opens the whole tree: shorter ones match too much. */
export function filterExpandsAll(filter: string): boolean {
  return filter.length > 3;
}

/** The ids of every node that has children, for opening the whole tree. */
export function parentIds(tree: readonly SkillNode[]): string[] {
  return tree.flatMap((node) => (node.skills?.length ? [node.id, ...parentIds(node.skills)] : []));
}

/** `ids` with `id` added when it was missing and taken out when it was there. */
export function toggled(ids: readonly string[], id: string): string[] {
  return ids.includes(id) ? ids.filter((other) => other !== id) : [...ids, id];
}
