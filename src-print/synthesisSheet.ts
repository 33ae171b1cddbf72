// What the printed end-of-maternelle summary says around its table: the
// file's title, the window's title and the foot of its pages.
import type { ClassroomRow, SynthesisDocument } from '@ui/data/printContract';
import { schoolYearText } from '@ui/data/printContract';

/** The pupil as the document names him: first name, then family name when known. */
export function pupilLine(document: Pick<SynthesisDocument, 'firstName' | 'lastName'>): string {
  return [document.firstName, document.lastName].filter((part) => part !== '').join(' ');
}

/** "Synthèse des acquis – Léa – 2025-2026", written by the school. */
export function synthesisInfo(document: SynthesisDocument, classroom: ClassroomRow): { title: string; author: string } {
  return {
    title: `Synthèse des acquis – ${document.firstName} – ${schoolYearText(classroom.startYear)}`,
    author: document.schoolName.trim(),
  };
}

/** "Synthèse de fin de maternelle – Léa Martin – 2025-2026". */
export function synthesisWindowTitle(document: SynthesisDocument, classroom: ClassroomRow): string {
  return `Synthèse de fin de maternelle – ${pupilLine(document)} – ${schoolYearText(classroom.startYear)}`;
}

/** The foot of each page: "Léa Martin · Grande section B · 2025-2026", the page's number beside it. */
export function synthesisFooter(document: SynthesisDocument, classroom: ClassroomRow): string {
  return [pupilLine(document), classroom.name.trim(), schoolYearText(classroom.startYear)].filter((part) => part !== '').join(' · ');
}
