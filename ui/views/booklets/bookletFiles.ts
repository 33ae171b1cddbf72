// The names of the class's booklet files: one per pupil, each a name every
// common file system takes, none twice, and the ones already in the folder
// known before anything is written.
import type { PrintDocument } from '../../data/printContract';
import { schoolYearText } from '../../data/schoolYear';

// "/" and NUL no Linux file system takes; the others a USB stick's or a
// parent's Windows file system refuses, and a booklet is sent on.
// eslint-disable-next-line no-control-regex -- NUL is one of the refused characters
const REFUSED = /[/\\:*?"<>|\u0000]/g;

/** The pupil's name as stored, with every character a file system refuses made "-". */
export function portableName(name: string): string {
  return name.replace(REFUSED, '-');
}

/**
 * "Carnet de suivi - Léa Martin - 2025-2026.pdf" for each pupil, in order
 * ("Synthèse - Léa Martin - 2025-2026.pdf" for the summaries); a name met
 * before gets " (2)", then " (3)". Names are compared without case, since
 * some file systems hold "LÉA" and "Léa" as one file.
 */
export function bookletFileNames(pupilNames: readonly string[], startYear: number, document: PrintDocument = 'booklet'): string[] {
  const year = schoolYearText(startYear);
  const prefix = document === 'synthesis' ? 'Synthèse' : 'Carnet de suivi';
  const taken = new Set<string>();
  return pupilNames.map((pupil) => {
    const base = `${prefix} - ${portableName(pupil)} - ${year}`;
    let name = `${base}.pdf`;
    for (let n = 2; taken.has(name.toLocaleLowerCase('fr')); n++) name = `${base} (${n}).pdf`;
    taken.add(name.toLocaleLowerCase('fr'));
    return name;
  });
}

/** The file names the folder already holds, in the order they would be written. */
export function filesAlreadyThere(fileNames: readonly string[], folderEntries: readonly string[]): string[] {
  const there = new Set(folderEntries);
  return fileNames.filter((name) => there.has(name));
}

/** "1 fichier existe déjà…" or "N fichiers existent déjà…": the one question asked before replacing. */
export function replaceQuestion(count: number): string {
  return count === 1
    ? 'Un fichier existe déjà dans ce dossier. Le remplacer ?'
    : `${count} fichiers existent déjà dans ce dossier. Les remplacer ?`;
}
