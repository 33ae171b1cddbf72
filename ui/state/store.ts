// The main window's state store: which classroom and pupil are shown, the
// classroom list, the current classroom's pupil list, the settings and the
// data folder. Screens read its state, change it through the mutations
// (synchronous, one field each) and load it through the actions.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { AppError } from '../data/AppError';
import * as config from '../data/config';
import { defaultSettings } from '../data/constants';
import { Database } from '../data/Database';
import type { ClassroomRow, Settings, StudentListItem, StudentRow } from '../data/types';
import type { PrintDocument } from '../data/printContract';

/** The classroom page found no classroom for its address. */
export const NOT_FOUND: unique symbol = Symbol('classroom-not-found');

/**
 * The settings keys that the settings dialog edits. The print window changes
 * others while the dialog may be open; the dialog's copy, taken when it
 * opened, must not bring their old values back.
 */
export const SETTINGS_DIALOG_KEYS = [
  'schoolName',
  'showProgression',
  'schoolPicture',
  'directionName',
  'signatureDirection',
  'teacherName',
  'signatureTeacher',
  'signatureGrayFilter',
  'synthesisLinks',
  'password',
] as const satisfies readonly (keyof Settings)[];

/** None yet (null), a classroom id, or the not-found mark. */
export type CurrentClassroom = string | null | typeof NOT_FOUND;

/** A record that the Database reports missing (its message already shown) is null. */
async function orNull<T>(read: Promise<T>): Promise<T | null> {
  try {
    return await read;
  } catch (e) {
    if (e instanceof AppError) return null;
    throw e;
  }
}

/** Each call starts a turn; its check tells whether it is still the latest turn. */
function latestCall(): () => () => boolean {
  let started = 0;
  return () => {
    const turn = ++started;
    return () => turn === started;
  };
}

export const useStore = defineStore('main', () => {
  const classrooms = ref<ClassroomRow[]>([]);
  const students = ref<StudentListItem[]>([]);
  const currentClassroom = ref<CurrentClassroom>(null);
  const currentStudent = ref<string | null>(null);
  // What the print window shows when it asks: the last document a page asked to print.
  const printDocument = ref<PrintDocument>('booklet');
  const settings = ref<Settings>(defaultSettings());
  const dataPath = ref('');

  /** Whether the help banner `id` is shown: unless the user hid it. */
  const showHelp = computed(() => (id: string): boolean => {
    const help: unknown = settings.value.help;
    if (typeof help !== 'object' || help === null) return true;
    // Read through the member itself, which the views' redraw tracks (a
    // check of own keys would not be), and only an explicit false hides.
    return (help as Record<string, unknown>)[id] !== false;
  });

  function setCurrentClassroom(value: CurrentClassroom): void {
    currentClassroom.value = value;
  }

  function setCurrentStudent(id: string | null): void {
    currentStudent.value = id;
  }

  function setPrintDocument(document: PrintDocument): void {
    printDocument.value = document;
  }

  function setClassrooms(list: ClassroomRow[]): void {
    classrooms.value = list;
  }

  function setStudents(list: StudentListItem[]): void {
    students.value = list;
  }

  function setSettings(record: Settings): void {
    settings.value = record;
  }

  /** Takes the settings dialog's keys from `copy` onto the newest record. */
  function saveDialogSettings(copy: Settings): void {
    const record: Record<string, unknown> = { ...settings.value };
    for (const key of SETTINGS_DIALOG_KEYS) record[key] = copy[key];
    setSettings(record as unknown as Settings);
  }

  function setDataPath(path: string): void {
    dataPath.value = path;
  }

  function hideHelp(id: string): void {
    const help: unknown = settings.value.help;
    if (typeof help !== 'object' || help === null || Array.isArray(help)) settings.value.help = {};
    settings.value.help[id] = false;
  }

  // What the data layer's start-up sequence needs of the store.
  const configStore: config.ConfigStore = {
    get dataPath() {
      return dataPath.value;
    },
    get settings() {
      return settings.value;
    },
    setDataPath,
    setSettings,
  };

  function loadConfig(): Promise<void> {
    return config.loadConfig(configStore);
  }

  function updateDataPath(path: string): Promise<void> {
    return config.updateDataPath(configStore, path);
  }

  async function saveSettings(): Promise<void> {
    // Before the data folder is known there is nowhere to write: an empty
    // path would put "settings.json" wherever the program was started.
    if (dataPath.value === '') return;
    await config.saveSettings(configStore);
  }

  async function updateClassrooms(): Promise<void> {
    const database = await Database.get();
    setClassrooms(await database.getClassrooms());
  }

  // Reloads can overlap (two classrooms chosen in quick succession): a list
  // is kept only if its classroom is still the current one and no reload
  // started later has already been kept.
  let studentsRequests = 0;
  let keptRequest = 0;

  async function updateStudents(): Promise<void> {
    const database = await Database.get();
    const classroom = currentClassroom.value;
    if (classroom === null) return;
    const request = ++studentsRequests;
    // The not-found mark matches no pupil: the list becomes empty.
    const list = await database.getStudents(classroom === NOT_FOUND ? null : classroom);
    if (currentClassroom.value !== classroom || request < keptRequest) return;
    keptRequest = request;
    setStudents(list);
  }

  function changeClassroom(value: string | typeof NOT_FOUND): Promise<void> {
    setCurrentClassroom(value);
    return updateStudents();
  }

  // Only the opening asked for last changes the current classroom or pupil,
  // whatever the order in which the records are read.
  const classroomOpening = latestCall();
  const studentOpening = latestCall();

  /**
   * Makes the classroom `id` current and gives its record. When the id names
   * no classroom (the Database has shown its message), the not-found mark
   * becomes current and the answer is null.
   */
  async function openClassroom(id: string): Promise<ClassroomRow | null> {
    const stillLatest = classroomOpening();
    const found = await orNull((await Database.get()).getClassroom(id));
    if (stillLatest()) await changeClassroom(found ? found.id : NOT_FOUND);
    return found;
  }

  /**
   * Makes the pupil `id` current and gives its record, or null when the id
   * names no pupil (the Database has shown its message).
   */
  async function openStudent(id: string): Promise<StudentRow | null> {
    const stillLatest = studentOpening();
    const found = await orNull((await Database.get()).getStudent(id));
    if (found && stillLatest()) await changeStudent(found.id);
    return found;
  }

  async function changeStudent(id: string): Promise<void> {
    setCurrentStudent(id);
  }

  return {
    classrooms,
    students,
    currentClassroom,
    currentStudent,
    printDocument,
    setPrintDocument,
    settings,
    dataPath,
    showHelp,
    setCurrentClassroom,
    setCurrentStudent,
    setClassrooms,
    setStudents,
    setSettings,
    saveDialogSettings,
    setDataPath,
    hideHelp,
    loadConfig,
    updateDataPath,
    saveSettings,
    updateClassrooms,
    updateStudents,
    changeClassroom,
    openClassroom,
    openStudent,
    changeStudent,
  };
});

export type Store = ReturnType<typeof useStore>;
