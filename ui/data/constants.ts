// Constants that several parts of the program need: file names of the data
// folder, the school-year months, the default settings and result, and the
// names of the error events that travel between windows (the print window's
// own are in printContract.ts).
import type { CoverItem, Settings, SkillResult } from './types';

export const CONFIG_FILE = 'config.json';
export const SETTINGS_FILE = 'settings.json';
export const DATABASE_FILE = 'data.sqlite';
export const LEGACY_STORE_FILE = 'data.json';
export const PICTURES_DIR = 'pictures';
/** Where the daily copies of the database are written, in the data folder. */
export const BACKUPS_DIR = 'backups';

/** Events delivered by the host to every window. */
export const NOTIFY_ERROR_EVENT = 'notify-error';
/** Like "notify-error", for a message shown until the teacher closes it. */
export const NOTIFY_LASTING_ERROR_EVENT = 'notify-lasting-error';

// The months live with the domain icons, in the one module both windows read.
export { MONTHS, monthRank, type Month } from './domainsAndMonths';

export const PRINT_MODELS = ['list-by-domain', 'array-by-domain', 'array-by-date', 'tiles-by-date'] as const;

export const COVER_DECORATIONS = ['none', 'frame', 'pict_classroom', 'pict_pencils', 'pict_papers'] as const;

/** Ids of the help banners that the user can hide. */
export const HELP_BANNERS = ['createClassroom', 'createClassroomModel', 'quickAddSkillGroup', 'quickAddSkillStudent', 'addStudents'] as const;

/** The cover sheet's lines in printing order, all shown. */
export function defaultCoverItems(): CoverItem[] {
  return [
    { item: 'title', label: 'Titre', show: true },
    { item: 'school', label: 'École', show: true },
    { item: 'school_picture', label: 'Photo', show: true },
    { item: 'classroom', label: 'Classe', show: true },
    { item: 'student_picture', label: "Photo de l'élève", show: true },
    { item: 'student', label: 'Élève', show: true },
    { item: 'year', label: 'Année', show: true },
  ];
}

/**
 * A new default settings record. Members stand in the order in which a new
 * "settings.json" is written.
 */
export function defaultSettings(): Settings {
  return {
    schoolName: 'École maternelle',
    schoolPicture: '',
    showCover: true,
    showLegend: true,
    showEvaluation: true,
    printModel: 'list-by-domain',
    startPeriod: 'Septembre',
    endPeriod: 'Juin',
    showProgression: true,
    signatureDirection: '',
    directionName: '',
    signatureTeacher: '',
    teacherName: '',
    signatureGrayFilter: false,
    coverDecoration: 'frame',
    coverItems: defaultCoverItems(),
    password: '',
    help: {},
    synthesisLinks: {},
  };
}

/**
 * A settings record as read from a file, with the keys it lacks taken from
 * the defaults (older files miss the newer keys, and every reader expects
 * them all). Keys the defaults do not know are kept. Anything but a JSON
 * object is no record: null.
 */
export function completeSettings(value: unknown): Settings | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = { ...defaultSettings() } as Record<string, unknown>;
  for (const [key, member] of Object.entries(value)) {
    if (member !== undefined) record[key] = member;
  }
  if (Array.isArray(record.coverItems)) record.coverItems = completeCoverItems(record.coverItems as CoverItem[]);
  return record as unknown as Settings;
}

/**
 * A stored list of cover items with the items added since it was written,
 * shown, each after the item that comes before it in the default order (at
 * the start when none does), so that the teacher's order and choices stay.
 * A list that lacks none is given back as it is.
 */
export function completeCoverItems(items: CoverItem[]): CoverItem[] {
  // Read from a file: an entry may be anything.
  const itemOf = (entry: unknown): unknown => (typeof entry === 'object' && entry !== null ? (entry as { item?: unknown }).item : undefined);
  const present = new Set(items.map(itemOf));
  const defaults = defaultCoverItems();
  if (defaults.every((entry) => present.has(entry.item))) return items;
  const completed = [...items];
  defaults.forEach((entry, rank) => {
    if (present.has(entry.item)) return;
    const before = defaults.slice(0, rank).reverse().find((earlier) => present.has(earlier.item));
    const at = before ? completed.findIndex((stored) => itemOf(stored) === before.item) + 1 : 0;
    completed.splice(at, 0, entry);
    present.add(entry.item);
  });
  return completed;
}

/** The result of a skill nobody has evaluated yet, members in stored order. */
export function defaultSkillResult(): SkillResult {
  return { comment: '', obtainingMonth: '', valid: false, picture: '' };
}
