// What the quick skill and group validation dialogs share beyond their
// components: reading the current classroom's tree.
import { Database } from '../../data/Database';
import type { SkillNode } from '../../data/types';
import type { CurrentClassroom } from '../../state/store';

/** The tree of the current classroom; none while no classroom is current. */
export async function readClassroomTree(classroom: CurrentClassroom): Promise<SkillNode[]> {
  if (typeof classroom !== 'string') return [];
  return (await Database.get()).getClassroomSkillsTree(classroom);
}
