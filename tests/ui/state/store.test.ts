// The state store's own rules, with a stand-in database whose answers the
// tests release one by one (the order of answers is what matters here).
import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { defaultSettings } from '@ui/data/constants';
import type { Settings, StudentListItem } from '@ui/data/types';
import { NOT_FOUND, useStore } from '@ui/state/store';
import { deferred } from '../support/deferred';

const database = vi.hoisted(() => ({ getStudents: vi.fn(), getClassrooms: vi.fn(), getClassroom: vi.fn(), getStudent: vi.fn() }));
vi.mock('@ui/data/Database', () => ({ Database: { get: async () => database } }));
vi.mock('@ui/data/AppError', () => ({ AppError: class AppError extends Error {} }));

const pupil = (id: string, valid = 0): StudentListItem => ({ id, name: id, valid });

beforeEach(() => {
  setActivePinia(createPinia());
  database.getStudents.mockReset();
  database.getClassrooms.mockReset();
  database.getClassroom.mockReset();
  database.getStudent.mockReset();
});

describe('help banners', () => {
  const withHelp = (help: unknown): Settings => ({ ...defaultSettings(), help: help as Settings['help'] });

  test.each([
    { name: 'no help map at all', settings: (() => {
      const s = defaultSettings() as Partial<Settings>;
      delete s.help;
      return s as Settings;
    })(), expected: true },
    { name: 'an empty map', settings: withHelp({}), expected: true },
    { name: 'another banner hidden', settings: withHelp({ quickAddSkillGroup: false }), expected: true },
    { name: 'this banner hidden', settings: withHelp({ createClassroom: false }), expected: false },
    { name: 'a null map', settings: withHelp(null), expected: true },
  ])('showHelp with $name', ({ settings, expected }) => {
    const store = useStore();
    store.setSettings(settings);
    expect(store.showHelp('createClassroom')).toBe(expected);
  });

  test('hideHelp creates the map when missing and hides only that banner', () => {
    const store = useStore();
    const settings = defaultSettings() as Partial<Settings>;
    delete settings.help;
    store.setSettings(settings as Settings);
    store.hideHelp('createClassroomModel');
    expect(store.settings.help).toEqual({ createClassroomModel: false });
    expect(store.showHelp('createClassroomModel')).toBe(false);
    expect(store.showHelp('createClassroom')).toBe(true);
  });
});

describe('settings saved by the settings dialog', () => {
  test('take the dialog keys only: print options changed meanwhile and unknown keys survive', () => {
    const store = useStore();
    store.setSettings({ ...defaultSettings(), later: 'kept' } as Settings);
    const copy: Settings = JSON.parse(JSON.stringify(store.settings));
    // The print window sends its options while the dialog is open.
    store.setSettings({ ...store.settings, printModel: 'tiles-by-date', coverItems: [], showCover: false });
    store.hideHelp('createClassroom');
    Object.assign(copy, { schoolName: 'École des Lilas', schoolPicture: 'pictures/a.png', password: 'AB12', signatureGrayFilter: true });
    store.saveDialogSettings(copy);
    expect(store.settings).toEqual({
      ...defaultSettings(),
      later: 'kept',
      printModel: 'tiles-by-date',
      coverItems: [],
      showCover: false,
      help: { createClassroom: false },
      schoolName: 'École des Lilas',
      schoolPicture: 'pictures/a.png',
      password: 'AB12',
      signatureGrayFilter: true,
    });
  });
});

describe('pupil list', () => {
  test('updateStudents before any classroom is chosen leaves the list empty', async () => {
    const store = useStore();
    await store.updateStudents();
    expect(database.getStudents).not.toHaveBeenCalled();
    expect(store.students).toEqual([]);
  });

  test('the not-found mark empties the list and keeps the current pupil', async () => {
    const store = useStore();
    database.getStudents.mockResolvedValueOnce([pupil('a', 2)]);
    await store.changeClassroom('c1');
    await store.changeStudent('a');
    database.getStudents.mockResolvedValueOnce([]);
    await store.changeClassroom(NOT_FOUND);
    expect(database.getStudents).toHaveBeenLastCalledWith(null);
    expect(store.currentClassroom).toBe(NOT_FOUND);
    expect(store.students).toEqual([]);
    expect(store.currentStudent).toBe('a');
  });

  test('of two overlapping classroom changes, only the current classroom\'s list is kept', async () => {
    const store = useStore();
    const first = deferred<StudentListItem[]>();
    const second = deferred<StudentListItem[]>();
    database.getStudents.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const a = store.changeClassroom('A');
    const b = store.changeClassroom('B');
    second.resolve([pupil('b')]);
    await b;
    first.resolve([pupil('a')]);
    await a;
    expect(store.currentClassroom).toBe('B');
    expect(store.students).toEqual([pupil('b')]);
  });

  test('of two reloads of one classroom answered out of order, the later one is kept', async () => {
    const store = useStore();
    store.setCurrentClassroom('A');
    const older = deferred<StudentListItem[]>();
    const newer = deferred<StudentListItem[]>();
    database.getStudents.mockReturnValueOnce(older.promise).mockReturnValueOnce(newer.promise);
    const first = store.updateStudents();
    const second = store.updateStudents();
    newer.resolve([pupil('a', 3)]);
    await second;
    older.resolve([pupil('a', 2)]);
    await first;
    expect(store.students).toEqual([pupil('a', 3)]);
  });

  test('a failed reload fails with its error and leaves the previous list', async () => {
    const store = useStore();
    database.getStudents.mockResolvedValueOnce([pupil('a')]);
    await store.changeClassroom('A');
    database.getStudents.mockRejectedValueOnce('database is locked');
    await expect(store.updateStudents()).rejects.toBe('database is locked');
    expect(store.students).toEqual([pupil('a')]);
  });

  test('updateClassrooms keeps the active classrooms in the database order', async () => {
    const store = useStore();
    const rows = [
      { id: '2', name: 'B', startYear: 2025, archived: 0 },
      { id: '1', name: 'A', startYear: 2025, archived: 0 },
    ];
    database.getClassrooms.mockResolvedValueOnce(rows);
    await store.updateClassrooms();
    expect(database.getClassrooms).toHaveBeenCalledWith();
    expect(store.classrooms).toEqual(rows);
  });
});

describe('opening a classroom or a pupil', () => {
  const classroom = (id: string) => ({ id, name: id, startYear: 2026, archived: 0 });

  test('an id that names no classroom gives null and the not-found mark; another failure is passed on', async () => {
    const { AppError } = await import('@ui/data/AppError');
    const store = useStore();
    database.getClassroom.mockRejectedValueOnce(new AppError("La classe avec l'identifiant x n'existe pas."));
    database.getStudents.mockResolvedValue([]);
    expect(await store.openClassroom('x')).toBeNull();
    expect(store.currentClassroom).toBe(NOT_FOUND);
    expect(database.getStudents).toHaveBeenLastCalledWith(null);

    database.getClassroom.mockRejectedValueOnce('database is locked');
    await expect(store.openClassroom('y')).rejects.toBe('database is locked');
    expect(store.currentClassroom).toBe(NOT_FOUND);
  });

  test('of two openings answered out of order, the one asked for last is current', async () => {
    const store = useStore();
    database.getStudents.mockResolvedValue([]);
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    database.getClassroom.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const opened = [store.openClassroom('c1'), store.openClassroom('c2')];
    second.resolve(classroom('c2'));
    await opened[1];
    first.resolve(classroom('c1'));
    expect(await opened[0]).toEqual(classroom('c1'));
    expect(store.currentClassroom).toBe('c2');

    const pupils = [deferred<unknown>(), deferred<unknown>()];
    database.getStudent.mockReturnValueOnce(pupils[0].promise).mockReturnValueOnce(pupils[1].promise);
    const openedPupils = [store.openStudent('p1'), store.openStudent('p2')];
    pupils[1].resolve({ id: 'p2', classroom: 'c2', name: 'p2', evaluation: '' });
    pupils[0].resolve({ id: 'p1', classroom: 'c2', name: 'p1', evaluation: '' });
    await Promise.all(openedPupils);
    expect(store.currentStudent).toBe('p2');
  });
});

test('saveSettings writes nothing before the data folder is known', async () => {
  const transport = await import('@ui/host/transport');
  const invoke = vi.fn(async () => null);
  transport.setTransport({ invoke });
  const store = useStore();
  await store.saveSettings();
  expect(invoke).not.toHaveBeenCalled();
});
