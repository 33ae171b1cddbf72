// A pupil's file for another school, written and read by the host.
import { invoke } from './transport';

/**
 * The rows of one child that a pupil's file holds, each an object of its
 * table's columns as the file stores them: the data layer reads them, a
 * file of another school being no more trusted than its checks made it.
 */
export interface PupilFileRows {
  classrooms: unknown[];
  classroomSkills: unknown[];
  students: unknown[];
  studentSkills: unknown[];
}

/** What reading a pupil's file into a data folder answers: his rows, and the media files moved in. */
export interface PupilFileRead extends PupilFileRows {
  media: string[];
}

/**
 * Writes the file of the child of `student` (any of his rows) at
 * `destination`: his classrooms with their trees, his rows and results, and
 * the pictures and sound notes they name. Fails with a French text, the
 * destination then as it was.
 */
export function exportPupilFile(dataFolder: string, student: string, destination: string): Promise<boolean> {
  return invoke<boolean>('export_pupil_file', { dataFolder, student, destination });
}

/** Checks a pupil's file and answers his rows, writing nothing. Fails with a French text naming the problem. */
export function checkPupilFile(path: string): Promise<PupilFileRows> {
  return invoke<PupilFileRows>('read_pupil_file', { path });
}

/**
 * Checks the file again and moves the pictures and sound notes his rows
 * name into the data folder, the ones it has kept; answers his rows.
 */
export function readPupilFile(path: string, dataFolder: string): Promise<PupilFileRead> {
  return invoke<PupilFileRead>('read_pupil_file', { path, dataFolder });
}
