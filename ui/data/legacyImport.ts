// Two ways of making classrooms out of existing data: the one-time import of
// the single JSON file that older versions kept, and models made from the
// trees of the classrooms already in the database.
import { Database } from './Database';
import { newId } from './ids';
import { INSERT_CLASSROOM_SKILL, INSERT_STUDENT_SKILL } from './schema';
import type { ClassroomSkillValues, SkillsModel, StudentSkillValues } from './types';

/** The legacy classroom row is made first, empty; its tree is written from the legacy ids. */
const EMPTY_MODEL: SkillsModel = { title: 'ignore', skills: [] };

// Identifiers of a legacy tree that the database already holds, so that they
// must not be reused for the classroom being imported.
const SELECT_TAKEN_CLASSROOM_SKILL_IDS = 'SELECT id FROM classroom_skill WHERE id IN (SELECT value FROM json_each(?1))';

type LegacyRecord = Record<string, unknown>;

function isRecord(value: unknown): value is LegacyRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The members of a JSON object (or the items of a list), in order. */
function members(value: unknown): unknown[] {
  if (Array.isArray(value)) return value;
  return isRecord(value) ? Object.values(value) : [];
}

function text(value: unknown): string {
  if (typeof value === 'string') return value;
  return typeof value === 'number' ? String(value) : '';
}

/** The nodes one level down: the legacy `skills` list, without what is not a node. */
function children(node: unknown): LegacyRecord[] {
  const list = isRecord(node) ? node.skills : undefined;
  return Array.isArray(list) ? list.filter(isRecord) : [];
}

function legacyUuid(node: LegacyRecord): string | null {
  return typeof node.uuid === 'string' && node.uuid !== '' ? node.uuid : null;
}

/** The school year that is under way: it starts in September. */
function currentStartYear(): number {
  const now = new Date();
  return now.getMonth() >= 8 ? now.getFullYear() : now.getFullYear() - 1;
}

function startYearOf(classroom: LegacyRecord): number {
  const value = classroom.startYear;
  if (typeof value === 'number' && Number.isInteger(value)) return value;
  if (typeof value === 'string' && /^\d{4}$/.test(value.trim())) return Number(value.trim());
  return currentStartYear();
}

/** Walks a legacy tree in pre-order: domains, then each main skill followed by its skills. */
function walkTree(tree: unknown, visit: (node: LegacyRecord, depth: 0 | 1 | 2) => void): void {
  for (const domain of children(tree)) {
    visit(domain, 0);
    for (const mainSkill of children(domain)) {
      visit(mainSkill, 1);
      for (const skill of children(mainSkill)) visit(skill, 2);
    }
  }
}

/**
 * Which row id each legacy node gets. The legacy `uuid`s are kept, so that a
 * pupil's copy stays linked to its classroom node. A classroom node whose
 * `uuid` is missing, repeated in its tree or already in the database (a tree
 * copied from another classroom by the older version) gets a new one, as the
 * whole tree would otherwise be refused; the pupils' nodes that carry the
 * same `uuid` follow it, occurrence by occurrence.
 */
class LegacyIds {
  private readonly classroomIds = new Map<string, string[]>();

  constructor(private readonly taken: Set<string>) {}

  classroomNode(node: LegacyRecord): string {
    const uuid = legacyUuid(node);
    const id = uuid !== null && !this.taken.has(uuid) ? uuid : newId();
    this.taken.add(id);
    if (uuid !== null) {
      const ids = this.classroomIds.get(uuid) ?? [];
      ids.push(id);
      this.classroomIds.set(uuid, ids);
    }
    return id;
  }

  /** An id allocator for one pupil's tree: identifiers are unique per pupil. */
  forStudent(): (node: LegacyRecord) => string {
    const used = new Set<string>();
    const seen = new Map<string, number>();
    return (node) => {
      const uuid = legacyUuid(node);
      let id: string | undefined;
      if (uuid !== null) {
        const occurrence = seen.get(uuid) ?? 0;
        seen.set(uuid, occurrence + 1);
        id = this.classroomIds.get(uuid)?.[occurrence] ?? uuid;
      }
      if (id === undefined || used.has(id)) id = newId();
      used.add(id);
      return id;
    };
  }
}

function legacyUuids(tree: unknown): string[] {
  const uuids: string[] = [];
  walkTree(tree, (node) => {
    const uuid = legacyUuid(node);
    if (uuid !== null) uuids.push(uuid);
  });
  return uuids;
}

/** Domains carry their colour and icon, main skills nothing; skills vary by owner. */
function domainOptions(domain: LegacyRecord): string {
  return JSON.stringify({ color: text(domain.color), icon: text(domain.icon) });
}

/** A legacy skill's result, members in the order in which the older version stored them. */
function legacyResult(skill: LegacyRecord): string {
  return JSON.stringify({
    comment: text(skill.comment),
    obtainingMonth: text(skill.obtainingMonth),
    picture: text(skill.picture),
    valid: skill.valid === true,
  });
}

/**
 * Builds rows in pre-order for one owner (a classroom or a pupil): parents
 * are the ids that `idOf` gave to the node above.
 */
function treeRows(
  tree: unknown,
  owner: string,
  idOf: (node: LegacyRecord) => string,
  skillData: (skill: LegacyRecord) => string | null,
): ClassroomSkillValues[] {
  const rows: ClassroomSkillValues[] = [];
  const parents: string[] = [];
  walkTree(tree, (node, depth) => {
    const id = idOf(node);
    const parent = depth === 0 ? null : parents[depth - 1];
    const data = depth === 0 ? domainOptions(node) : depth === 1 ? null : skillData(node);
    rows.push([id, owner, parent, text(node.title), depth, data]);
    parents[depth] = id;
  });
  return rows;
}

async function importStudent(database: Database, classroomId: string, legacy: LegacyRecord, ids: LegacyIds): Promise<void> {
  const studentId = await database.createStudent(classroomId, text(legacy.name), false);
  if (typeof legacy.evaluation === 'string') {
    await database.updateStudentEvaluation(studentId, legacy.evaluation);
  }
  const rows: StudentSkillValues[] = treeRows(legacy.skills, studentId, ids.forStudent(), legacyResult);
  if (rows.length > 0) await database.getConnector().execute(INSERT_STUDENT_SKILL, rows);
}

async function importClassroom(database: Database, legacy: LegacyRecord): Promise<void> {
  const name = text(legacy.name);
  const classroomId = await database.createClassroom(name, startYearOf(legacy), EMPTY_MODEL);
  const connector = database.getConnector();
  const taken = await connector.select<{ id: string }>(SELECT_TAKEN_CLASSROOM_SKILL_IDS, [
    JSON.stringify(legacyUuids(legacy.skills)),
  ]);
  const ids = new LegacyIds(new Set(taken.map((row) => row.id)));
  const rows = treeRows(legacy.skills, classroomId, (node) => ids.classroomNode(node), () => null);
  if (rows.length > 0) await connector.execute(INSERT_CLASSROOM_SKILL, rows);

  // One pupil's bad data costs that pupil only: the others are still imported.
  for (const student of members(legacy.students)) {
    if (!isRecord(student)) {
      console.error(`Legacy import: classroom "${name}": a pupil entry is not an object`);
      continue;
    }
    try {
      await importStudent(database, classroomId, student, ids);
    } catch (e) {
      console.error(`Legacy import: classroom "${name}", pupil "${text(student.name)}":`, e);
    }
  }
}

/**
 * Imports the `classrooms` member of a legacy store into the new database,
 * one classroom after the other, in member order. A classroom that fails is
 * reported on the diagnostic output and the next one is still imported; what
 * it already wrote stays. Only a database that cannot be had fails the import.
 */
export async function importLegacyClassrooms(classrooms: unknown): Promise<void> {
  const database = await Database.get();
  for (const classroom of members(classrooms)) {
    if (!isRecord(classroom)) {
      console.error('Legacy import: a classroom entry is not an object');
      continue;
    }
    try {
      await importClassroom(database, classroom);
    } catch (e) {
      console.error(`Legacy import: classroom "${text(classroom.name)}":`, e);
    }
  }
}

/** A model made of a classroom's current tree, titled with the classroom's name. */
export async function getModelFromClassroom(id: string, name: string): Promise<SkillsModel> {
  const database = await Database.get();
  return { title: name, skills: await database.getClassroomSkillsTree(id) };
}

/**
 * One model per active classroom, keyed by the classroom's name. Of two
 * classrooms with the same name, the later one's tree is offered.
 */
export async function getModelsFromDatabase(): Promise<Record<string, SkillsModel>> {
  const database = await Database.get();
  const classrooms = await database.getClassrooms();
  const models = await Promise.all(classrooms.map((classroom) => getModelFromClassroom(classroom.id, classroom.name)));
  // Built as own data members, so that a classroom named like a built-in
  // member of objects ("__proto__") is a key like any other.
  return Object.fromEntries(models.map((model) => [model.title, model]));
}
