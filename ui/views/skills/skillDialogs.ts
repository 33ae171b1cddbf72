// What the quick skill and group validation dialogs share beyond their
// components: reading the current classroom's tree, and putting the focus
// in a field once a drop-down list has closed.
import { Database } from '../../data/Database';
import type { SkillNode } from '../../data/types';
import type { CurrentClassroom } from '../../state/store';

/** The tree of the current classroom; none while no classroom is current. */
export async function readClassroomTree(classroom: CurrentClassroom): Promise<SkillNode[]> {
  if (typeof classroom !== 'string') return [];
  return (await Database.get()).getClassroomSkillsTree(classroom);
}

// A drop-down list gives the focus back to itself as its menu closes.
const AFTER_MENU_MS = 200;

/** Focuses the field and selects its whole text once the menu that was just used has closed. */
export function selectSoon(target: () => { focus(): void; select(): void } | null | undefined): void {
  setTimeout(() => {
    const field = target();
    field?.focus();
    field?.select();
  }, AFTER_MENU_MS);
}
