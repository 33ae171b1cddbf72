// Conversions between the skills rows of the database and the nodes the
// screens walk, and the assembly of a three-level tree from its rows.
import { defaultSkillResult } from './constants';
import { newId } from './ids';
import type {
  ClassroomSkillRow,
  ClassroomSkillValues,
  DomainOptions,
  SkillNode,
  SkillResult,
  SkillsModel,
  StudentSkillRow,
} from './types';

// NULL options read as a domain without colour or icon; JSON that does not
// parse fails the read that met it.
function parseOptions(text: string | null): Partial<DomainOptions> {
  const value: unknown = text === null ? null : JSON.parse(text);
  return typeof value === 'object' && value !== null ? (value as Partial<DomainOptions>) : {};
}

function domainNode(id: string, title: string, options: Partial<DomainOptions>): SkillNode {
  return { id, title, depth: 0, color: options.color ?? '', icon: options.icon ?? '', skills: [] };
}

export class SkillMapper {
  private constructor() {}

  /**
   * The `classroom_skill` rows of a new classroom, in pre-order, each node
   * under a new identifier (identifiers found in the model are not reused).
   */
  static parseSkillsModel(classroomId: string, model: SkillsModel): ClassroomSkillValues[] {
    const rows: ClassroomSkillValues[] = [];
    for (const domain of model.skills ?? []) {
      const domainId = newId();
      const options = JSON.stringify({ color: domain.color, icon: domain.icon });
      rows.push([domainId, classroomId, null, domain.title, 0, options]);
      for (const mainSkill of domain.skills ?? []) {
        const mainSkillId = newId();
        rows.push([mainSkillId, classroomId, domainId, mainSkill.title, 1, null]);
        for (const skill of mainSkill.skills ?? []) {
          rows.push([newId(), classroomId, mainSkillId, skill.title, 2, null]);
        }
      }
    }
    return rows;
  }

  static createSkillResult(skillId = ''): SkillResult {
    return { skillId, ...defaultSkillResult() };
  }

  static classroomSkillToObject(row: ClassroomSkillRow): SkillNode {
    if (row.depth === 0) return domainNode(row.id, row.title, parseOptions(row.options));
    if (row.depth === 1) return { id: row.id, title: row.title, depth: 1, skills: [] };
    return { id: row.id, depth: row.depth, title: row.title };
  }

  static studentSkillToObject(row: StudentSkillRow): SkillNode {
    if (row.depth === 0) return domainNode(row.id, row.title, parseOptions(row.data));
    if (row.depth === 1) return { id: row.id, title: row.title, depth: 1, skills: [] };
    const stored: unknown = row.data === null ? defaultSkillResult() : JSON.parse(row.data);
    const node: SkillNode = { id: row.id, title: row.title, depth: 2 };
    if (typeof stored === 'object' && stored !== null) Object.assign(node, stored);
    // The stored result must not change which node this is.
    node.id = row.id;
    node.title = row.title;
    node.depth = 2;
    return node;
  }

  /**
   * The `data` of a node added under a parent of `parentDepth`. Without a
   * result a new skill gets the default result and a new main skill NULL; an
   * explicit null stores NULL; a given result is stored whatever the depth.
   */
  static getStudentSkillDataAtCreate(parentDepth: number, result?: SkillResult | null): string | null {
    if (result === undefined) return parentDepth === 1 ? JSON.stringify(defaultSkillResult()) : null;
    return result === null ? null : JSON.stringify(result);
  }
}

/**
 * Builds the three-level tree from all rows of one classroom or one pupil,
 * keeping the rows' order among siblings. Rows whose parent is not in the
 * tree, and anything below the third level, are left out.
 */
export function assembleSkillsTree<Row extends { id: string; parent: string | null; depth: number }>(
  rows: readonly Row[],
  toNode: (row: Row) => SkillNode,
): SkillNode[] {
  const children = new Map<string, Row[]>();
  for (const row of rows) {
    if (row.parent === null) continue;
    const list = children.get(row.parent);
    if (list) list.push(row);
    else children.set(row.parent, [row]);
  }
  const attach = (node: SkillNode, levelsBelow: number): void => {
    if (levelsBelow === 0 || !node.skills) return;
    for (const row of children.get(node.id) ?? []) {
      const child = toNode(row);
      node.skills.push(child);
      attach(child, levelsBelow - 1);
    }
  };
  const domains = rows.filter((row) => row.depth === 0).map(toNode);
  for (const domain of domains) attach(domain, 2);
  return domains;
}
