// What the quick skill and group validation dialogs share beyond their
// components: reading the current classroom's tree, and the skill and
// pupils another screen asks the group validation to open with.
import { Database } from '../../data/Database';
import type { SkillNode } from '../../data/types';
import type { CurrentClassroom } from '../../state/store';

/** The tree of the current classroom; none while no classroom is current. */
export async function readClassroomTree(classroom: CurrentClassroom): Promise<SkillNode[]> {
  if (typeof classroom !== 'string') return [];
  return (await Database.get()).getClassroomSkillsTree(classroom);
}

/** A skill and the pupils the group validation opens with, instead of its empty skill and everyone. */
export interface GroupValidationPreset {
  skillId: string;
  students: string[];
  /** The month the result starts with; empty for none. */
  month: string;
}

// The bus carries no payload: the screen that opens the dialog leaves its
// choice here, and the dialog takes it as it opens.
let groupPreset: GroupValidationPreset | null = null;

/** Makes the next opening of the group validation start with `preset`. */
export function presetGroupValidation(preset: GroupValidationPreset): void {
  groupPreset = { ...preset, students: [...preset.students] };
}

/** The preset left for this opening, once: the next opening starts plain again. */
export function takeGroupValidationPreset(): GroupValidationPreset | null {
  const preset = groupPreset;
  groupPreset = null;
  return preset;
}

/** The domain, main skill and skill of `tree` that lead to the skill `skillId`; null when it is not there. */
export function skillPath(tree: readonly SkillNode[], skillId: string): [SkillNode, SkillNode, SkillNode] | null {
  for (const domain of tree) {
    for (const main of domain.skills ?? []) {
      const skill = (main.skills ?? []).find((node) => node.id === skillId);
      if (skill) return [domain, main, skill];
    }
  }
  return null;
}
