// The rules by which a result recorded for a whole group meets what each
// pupil had already, and the words that count what a deletion takes away.
// No page and no bridge here: the data layer and the screens share them.
import type { SkillResult } from './types';

/** A pupil's stored result on one skill, as the text `student_skill.data` holds (NULL stays null). */
export interface StoredResult {
  student: string;
  data: string | null;
}

/** What a group validation changed, enough to put every former result back. */
export interface GroupValidation {
  skillId: string;
  /** One entry per pupil whose row was written: the text it held before and the text written. */
  changes: { student: string; former: string | null; written: string }[];
}

/** A stored text read as a result; NULL or a text that is not a result reads as the default. */
export function readStoredResult(data: string | null): Partial<SkillResult> {
  if (data === null) return {};
  try {
    const value: unknown = JSON.parse(data);
    return typeof value === 'object' && value !== null ? (value as Partial<SkillResult>) : {};
  } catch {
    return {};
  }
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/**
 * The result a chosen pupil gets: the group's month and validation, and the
 * group's comment, picture and sound note unless they are empty, in which
 * case the pupil's own are kept (a photo taken in October, or a rhyme
 * recorded then, must survive a validation of the whole class in February).
 */
export function mergeGroupResult(group: SkillResult, former: Partial<SkillResult>): SkillResult {
  const { audio: groupAudio, ...rest } = group;
  const audio = text(groupAudio) || text(former.audio);
  return {
    ...rest,
    comment: group.comment !== '' ? group.comment : text(former.comment),
    picture: group.picture !== '' ? group.picture : text(former.picture),
    // Absent rather than empty when there is none, as results without a note have always been stored.
    ...(audio !== '' ? { audio } : {}),
  };
}

/** Whether a stored result holds anything the teacher recorded. */
export function isRecorded(result: Partial<SkillResult>): boolean {
  return result.valid === true || !!result.obtainingMonth || !!result.comment || !!result.picture || !!result.audio;
}

/** How many skills and pupils' results a deletion takes with it. */
export interface DeletionCounts {
  skills: number;
  pupils: number;
}

/**
 * The question asked before a node of the skills tree is deleted, naming it
 * and counting what goes with it; counts of zero are left unsaid.
 */
export function deletionQuestion(title: string, counts: DeletionCounts | null): string {
  const parts = [`« ${title} »`];
  if (counts && counts.skills > 0) parts.push(counts.skills === 1 ? 'son unique compétence' : `ses ${counts.skills} compétences`);
  if (counts && counts.pupils > 0) parts.push(`les résultats de ${counts.pupils} ${counts.pupils === 1 ? 'élève' : 'élèves'}`);
  const last = parts.pop()!;
  const named = parts.length === 0 ? last : `${parts.join(', ')} et ${last}`;
  return `Supprimer ${named} ?`;
}
