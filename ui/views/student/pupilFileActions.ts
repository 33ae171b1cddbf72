// "Exporter le carnet de l'élève" and "Importer un élève": a pupil's file
// for another school, with the choosers, the host's work and the words the
// teacher reads after.
import { Database } from '../../data/Database';
import { importPupil, planPupilImport, readPupilRows, type PupilImportPlan } from '../../data/pupilImport';
import type { ClassroomRow, StudentRow } from '../../data/types';
import { openDialog, saveDialog } from '../../host/dialog';
import { checkPupilFile, exportPupilFile, readPupilFile } from '../../host/pupilFile';
import { portableName } from '../booklets/bookletFiles';

const PUPIL_FILE_FILTERS = [{ name: "Carnet d'élève (*.tamarel-eleve)", extensions: ['tamarel-eleve'] }];

/** "Léa - carnet 2024-2027.tamarel-eleve": from the first school year the file holds to the end of the last. */
export function pupilFileName(name: string, firstYear: number, lastYear: number): string {
  return `${portableName(name)} - carnet ${firstYear}-${lastYear + 1}.tamarel-eleve`;
}

/**
 * Asks where to write the pupil's file and has the host write it. Completes
 * with the confirmation to show, or null when the teacher cancelled.
 */
export async function exportPupil(dataPath: string, student: StudentRow, classroom: ClassroomRow): Promise<string | null> {
  const earlier = await (await Database.get()).getEarlierYears(student.id);
  const first = earlier.length > 0 ? earlier[0].classroom.startYear : classroom.startYear;
  const target = await saveDialog({ defaultName: pupilFileName(student.name, first, classroom.startYear), filters: PUPIL_FILE_FILTERS });
  if (typeof target !== 'string' || target === '') return null;
  await exportPupilFile(dataPath, student.id, target);
  return `Le carnet de ${student.name} a été exporté.`;
}

/** What the teacher reads once a pupil is imported. */
export function importedText(plan: PupilImportPlan, classroomName: string): string {
  const done = `L'élève « ${plan.name} » a été importé dans la classe « ${classroomName} ».`;
  if (plan.unmatched === 0) return done;
  const left =
    plan.unmatched === 1
      ? "1 résultat de cette année n'a pas été repris : aucune compétence de la classe ne porte son nom."
      : `${plan.unmatched} résultats de cette année n'ont pas été repris : aucune compétence de la classe ne porte leur nom.`;
  return `${done} ${left}`;
}

/**
 * Asks for a pupil's file and imports him into the classroom. The file is
 * checked, and the import planned, before the host moves any of his
 * pictures in: a refused file writes nothing. Completes with the
 * confirmation to show, or null when the teacher cancelled.
 */
export async function importPupilInto(dataPath: string, classroom: ClassroomRow): Promise<string | null> {
  const path = await openDialog({ multiple: false, filters: PUPIL_FILE_FILTERS });
  if (typeof path !== 'string' || path === '') return null;
  planPupilImport(classroom, [], readPupilRows(await checkPupilFile(path)));
  const read = await readPupilFile(path, dataPath);
  const plan = await importPupil(await Database.get(), classroom.id, readPupilRows(read));
  return importedText(plan, classroom.name);
}
