// Recording a sorted photo: each chosen pupil's result on one skill, with the
// photo imported as the single import does, and the sound note recorded for
// it when there is one. A pupil's result is written only
// once its picture is in the data folder, so a failed import records nothing.
import { PICTURES_DIR } from './constants';
import { Database } from './Database';
import { DataFolder } from './DataFolder';
import { newId } from './ids';
import { readStoredResult } from './skillResults';
import type { SkillResult } from './types';
import { importPhoto } from '../host/photos';

/** What one chosen pupil gets from a photo on a skill. */
export type PhotoShare =
  /** A new validated result with the photo's month, the comment and the photo. */
  | { kind: 'new'; result: SkillResult }
  /** The pupil's validated result kept, with the photo as its picture. */
  | { kind: 'picture'; result: SkillResult }
  /** Nothing: the skill is validated and pictured already. */
  | { kind: 'none' };

/** A member that is present only when it says something, as results without a note are stored. */
function noteOf(audio: string): { audio?: string } {
  return audio !== '' ? { audio } : {};
}

/**
 * What a pupil whose stored result is `data` gets from a photo: a pupil who
 * has the skill validated keeps his result whole, and only gains the photo
 * (with its note, unless he has one) when he had no picture. `picture` is
 * the relative path the import writes; `audio` the note's, or empty.
 */
export function photoShare(
  data: string | null,
  photo: { skillId: string; month: string; comment: string; picture: string; audio?: string },
): PhotoShare {
  const former = readStoredResult(data);
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  const audio = text(photo.audio);
  if (former.valid !== true) {
    return {
      kind: 'new',
      result: {
        skillId: photo.skillId,
        comment: photo.comment,
        obtainingMonth: photo.month,
        valid: true,
        picture: photo.picture,
        ...noteOf(audio),
      },
    };
  }
  if (text(former.picture) !== '') return { kind: 'none' };
  return {
    kind: 'picture',
    result: {
      skillId: text(former.skillId) || photo.skillId,
      comment: text(former.comment),
      obtainingMonth: text(former.obtainingMonth),
      valid: true,
      picture: photo.picture,
      // A note the pupil had already was recorded for this skill on purpose: it stays.
      ...noteOf(text(former.audio) || audio),
    },
  };
}

/** A photo given to pupils on one skill. */
export interface PhotoRecord {
  /** The photo file chosen by the teacher. */
  src: string;
  classroomId: string;
  skillId: string;
  students: readonly string[];
  /** The school month of the photo's date. */
  month: string;
  comment: string;
  /** A sound note recorded or imported for the photo, relative to the data folder; empty or absent when none. */
  audio?: string;
}

/** What recording a photo did: the pupils whose result was written, and the picture's relative path if one was imported. */
export interface PhotoRecorded {
  written: string[];
  picture: string | null;
}

/**
 * Imports the photo once (when a chosen pupil is to get it) under a new
 * name, then writes each chosen pupil's result. Fails with the host's French
 * text before anything is recorded when the import fails.
 */
export async function recordPhoto(record: PhotoRecord): Promise<PhotoRecorded> {
  const database = await Database.get();
  const stored = new Map(
    (await database.getSkillResults(record.classroomId, record.skillId)).map((row) => [row.student, row.data]),
  );
  const dot = record.src.lastIndexOf('.');
  // The extension is kept as written, as the single import keeps it: a photo.JPG becomes <uuid>.JPG.
  const picture = `${PICTURES_DIR}/${newId()}.${record.src.slice(dot + 1)}`;
  const shares = record.students
    // A pupil without a copy of the skill has no row to write.
    .filter((student) => stored.has(student))
    .map((student) => ({
      student,
      share: photoShare(stored.get(student) ?? null, { ...record, picture }),
    }));
  const needsPicture = shares.some(({ share }) => share.kind !== 'none');
  if (needsPicture) {
    await DataFolder.createDirectory(PICTURES_DIR);
    await importPhoto(record.src, DataFolder.getFilePath(picture), true);
  }
  const written: string[] = [];
  for (const { student, share } of shares) {
    if (share.kind === 'none') continue;
    await database.updateStudentSkillOptions(student, record.skillId, share.result);
    written.push(student);
  }
  return { written, picture: needsPicture ? picture : null };
}
