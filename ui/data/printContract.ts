// What the two windows agree on about printing: the payload of "print-data",
// the settings the print window's controls own, and the three event names.
// The print window reaches the data layer through this module only, so it
// holds types and constants and nothing that opens the database.
import type { ClassroomRow, EarlierYear, Settings, SkillNode, StudentRow } from './types';
import type { SynthesisDocument } from './synthesis';

export type { ClassroomRow, CoverDecoration, EarlierYear, CoverItem, PrintModel, Settings, SkillNode, StudentRow } from './types';
export { COVER_DECORATIONS, PRINT_MODELS, completeSettings, defaultSettings } from './constants';
export { schoolYearText } from './schoolYear';
export type { FilledDomain, FilledRow, SynthesisDocument, SynthesisLevel } from './synthesis';

/** What the print window is asked to show: the pupil's booklet, or his end-of-maternelle summary. */
export type PrintDocument = 'booklet' | 'synthesis';

/** Sent by the print window: the main window answers with "print-data". */
export const GET_PRINT_DATA_EVENT = 'get-print-data';
/** Sent by the main window with one pupil's booklet. */
export const PRINT_DATA_EVENT = 'print-data';
/** Sent by the print window with its whole settings record after every change. */
export const SAVE_SETTINGS_EVENT = 'save-settings';

/** The payload of "print-data": one pupil's booklet, whole. */
export interface PrintData {
  student: StudentRow;
  classroom: ClassroomRow;
  skills: SkillNode[];
  settings: Settings;
  dataPath: string;
  /**
   * The pupil's earlier school years, oldest first, which a booklet of the
   * whole cycle prints before this one. Absent from a payload that has none
   * to give; only a window of the same program reads it.
   */
  earlierYears?: EarlierYear[];
  /**
   * The pupil's end-of-maternelle summary, filled: when present the window
   * prints it instead of the booklet, and `skills` may be empty.
   */
  synthesis?: SynthesisDocument;
}

/** The settings that the print window's controls change. */
export const PRINT_KEYS = [
  'printModel',
  'startPeriod',
  'endPeriod',
  'showCover',
  'showLegend',
  'showEvaluation',
  'coverDecoration',
  'coverItems',
] as const satisfies readonly (keyof Settings)[];

/** Sent by the main window during a class's run: print this booklet into `folder`/`name`. */
export const PRINT_BOOKLET_TO_EVENT = 'print-booklet-to';
/** Sent by the print window once that booklet is written, or with why it was not. */
export const BOOKLET_PRINTED_EVENT = 'booklet-printed';

export interface PrintBookletTo {
  data: PrintData;
  folder: string;
  name: string;
}

/** Sent by the print window every few seconds while it makes that booklet: the run's sign that it is still at work. */
export const BOOKLET_AT_WORK_EVENT = 'booklet-at-work';

export interface BookletAtWork {
  name: string;
}

export interface BookletPrinted {
  name: string;
  /** The French reason when the booklet was not written. */
  error: string | null;
}
