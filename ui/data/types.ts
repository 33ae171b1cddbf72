// Shapes shared by the data layer, the state store, the screens and the print
// window. Row types mirror the tables column for column; node types are what
// the screens walk.
import type { COVER_DECORATIONS, PRINT_MODELS } from './constants';

/** One line of the cover sheet, shown or hidden. */
export interface CoverItem {
  item: string;
  label: string;
  show: boolean;
}

export type PrintModel = (typeof PRINT_MODELS)[number];

export type CoverDecoration = (typeof COVER_DECORATIONS)[number];

/** The record kept in "settings.json". */
export interface Settings {
  schoolName: string;
  /** Relative to the data folder; empty means none. */
  schoolPicture: string;
  showCover: boolean;
  showLegend: boolean;
  showEvaluation: boolean;
  printModel: PrintModel;
  startPeriod: string;
  endPeriod: string;
  showProgression: boolean;
  signatureDirection: string;
  directionName: string;
  signatureTeacher: string;
  teacherName: string;
  signatureGrayFilter: boolean;
  coverDecoration: CoverDecoration;
  coverItems: CoverItem[];
  /** SHA-256 digest of the access password; empty means no password. */
  password: string;
  /** Help banners the user hid: banner id to false. */
  help: Record<string, boolean>;
  /** The branches each row of the end-of-cycle summary reads, where the teacher changed them; see synthesis.ts. */
  synthesisLinks: Record<string, (readonly [string] | readonly [string, string])[]>;
}

/** A pupil's result on one skill, stored as compact JSON in `student_skill.data`. */
export interface SkillResult {
  skillId?: string;
  comment: string;
  obtainingMonth: string;
  valid: boolean;
  picture: string;
  /** A recorded or imported sound note, relative to the data folder ("sons/<uuid>.ogg"); absent when none. */
  audio?: string;
}

/** Domain options, stored as compact JSON in `classroom_skill.options`. */
export interface DomainOptions {
  color: string;
  icon: string;
}

/**
 * A node of an assembled skills tree. Depth 0 (domain) carries `color`, `icon`
 * and `skills`; depth 1 (main skill) carries `skills`; a skill of a pupil's
 * tree carries the members of its `SkillResult`.
 */
export interface SkillNode {
  id: string;
  title: string;
  depth: number;
  color?: string;
  icon?: string;
  skills?: SkillNode[];
  skillId?: string;
  comment?: string;
  obtainingMonth?: string;
  valid?: boolean;
  picture?: string;
  audio?: string;
}

/**
 * A skill of a model: only its title is read. Models are also made from an
 * assembled classroom tree, whose nodes carry more members (ignored).
 */
export interface SkillsModelSkill {
  title: string;
}

export interface SkillsModelMainSkill {
  title: string;
  skills?: SkillsModelSkill[];
}

export interface SkillsModelDomain {
  title: string;
  color?: string;
  icon?: string;
  skills?: SkillsModelMainSkill[];
}

/** The input of classroom creation: a built-in model or an existing classroom's tree. */
export interface SkillsModel {
  title: string;
  skills: SkillsModelDomain[];
}

export interface ClassroomRow {
  id: string;
  name: string;
  startYear: number;
  /** 0 while in use, 1 once archived. */
  archived: number;
}

export interface ClassroomSkillRow {
  id: string;
  classroom: string;
  parent: string | null;
  title: string;
  depth: number;
  options: string | null;
}

export interface StudentRow {
  id: string;
  classroom: string;
  name: string;
  evaluation: string | null;
  /**
   * The pupil's portrait, a picture of the data folder (relative path); null
   * when none. Absent only from records made without the database (tests,
   * previews), which have none either.
   */
  portrait?: string | null;
  /**
   * The child this row is: every row of the same child, one per classroom he
   * went through, holds the same value. Null only in a file written by other
   * means than this program; absent as `portrait` is.
   */
  child?: string | null;
  /**
   * The end-of-cycle summary, as JSON (see synthesis.ts); null while nothing
   * is chosen or typed. Absent as `portrait` is.
   */
  synthesis?: string | null;
}

/** One earlier school year of a pupil: his row of that year, its classroom and his tree with its results. */
export interface EarlierYear {
  classroom: ClassroomRow;
  student: StudentRow;
  skills: SkillNode[];
}

/** What the next school year's classroom is made of. */
export interface NextYear {
  name: string;
  model: SkillsModel;
  /** The pupils of the classroom who move on with it. */
  students: readonly string[];
}

export interface StudentSkillRow {
  id: string;
  student: string;
  parent: string | null;
  title: string;
  depth: number;
  data: string | null;
  position: number;
}

/** One entry of a classroom's pupil list; `valid` counts the validated skills. */
export interface StudentListItem {
  id: string;
  name: string;
  valid: number;
}

/** A value bound to a positional SQL parameter. */
export type SqlValue = string | number | boolean | null;

/** The values of one `classroom_skill` row: id, classroom, parent, title, depth, options. */
export type ClassroomSkillValues = [string, string, string | null, string, number, string | null];

/** The values of one `student_skill` row before its position: id, student, parent, title, depth, data. */
export type StudentSkillValues = [string, string, string | null, string, number, string | null];
