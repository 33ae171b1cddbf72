import { describe, expect, test } from 'vitest';
import { MONTHS, completeSettings, defaultSettings, monthRank } from '@ui/data/constants';

describe('months', () => {
  test('the school year starts in September and ends in August', () => {
    expect(MONTHS).toHaveLength(12);
    expect(MONTHS[0]).toBe('Septembre');
    expect(MONTHS[3]).toBe('Décembre');
    expect(MONTHS[5]).toBe('Février');
    expect(MONTHS[11]).toBe('Août');
  });

  test.each([
    ['Septembre', 0],
    ['Janvier', 4],
    ['Août', 11],
    ['', -1],
    [null, -1],
    ['septembre', -1],
  ])('rank of %j is %i', (month, rank) => {
    expect(monthRank(month)).toBe(rank);
  });
});

describe('settings', () => {
  test('a new default record is written compactly with its keys in table order', () => {
    expect(JSON.stringify(defaultSettings())).toBe(
      '{"schoolName":"École maternelle","schoolPicture":"","showCover":true,"showLegend":true,' +
        '"showEvaluation":true,"printModel":"list-by-domain","startPeriod":"Septembre","endPeriod":"Juin",' +
        '"showProgression":true,"signatureDirection":"","directionName":"","signatureTeacher":"",' +
        '"teacherName":"","signatureGrayFilter":false,"coverDecoration":"frame","coverItems":[' +
        '{"item":"title","label":"Titre","show":true},{"item":"school","label":"École","show":true},' +
        '{"item":"school_picture","label":"Photo","show":true},{"item":"classroom","label":"Classe","show":true},' +
        '{"item":"student_picture","label":"Photo de l\'élève","show":true},{"item":"student","label":"Élève","show":true},{"item":"year","label":"Année","show":true}],' +
        '"password":"","help":{},"synthesisLinks":{}}',
    );
  });

  test('each default record is a fresh copy', () => {
    const first = defaultSettings();
    first.coverItems[0].show = false;
    first.help.createClassroom = false;
    expect(defaultSettings().coverItems[0].show).toBe(true);
    expect(defaultSettings().help).toEqual({});
  });

  test('a record read from a file keeps its values and unknown keys and gains the missing ones', () => {
    const read = { schoolName: 'École des Lilas', showCover: false, help: { createClassroom: false }, legacyKey: 3 };
    const settings = completeSettings(read)!;
    expect(settings).toEqual({ ...defaultSettings(), ...read });
    expect(Object.keys(settings).slice(0, 3)).toEqual(['schoolName', 'schoolPicture', 'showCover']);
    expect(settings.printModel).toBe('list-by-domain');
  });

  // Lists written before the pupil's portrait was a cover item: the teacher's
  // order and choices stay, the new item comes after the one it follows by default.
  const item = (name: string, show = true) => ({ item: name, label: name, show });
  const portrait = { item: 'student_picture', label: "Photo de l'élève", show: true };
  test.each([
    ['in the default order', ['title', 'school', 'school_picture', 'classroom', 'student', 'year'], ['title', 'school', 'school_picture', 'classroom', 'student_picture', 'student', 'year']],
    ['reordered', ['year', 'student', 'classroom', 'school_picture', 'school', 'title'], ['year', 'student', 'classroom', 'student_picture', 'school_picture', 'school', 'title']],
    ['holding an item of a later version', ['mystery', 'title', 'school', 'school_picture', 'classroom', 'student', 'year'], ['mystery', 'title', 'school', 'school_picture', 'classroom', 'student_picture', 'student', 'year']],
  ])('a stored cover list %s gains the portrait', (_name, stored, expected) => {
    const items = stored.map((name) => item(name, name !== 'year'));
    const completed = completeSettings({ coverItems: items })!.coverItems;
    expect(completed.map((entry) => entry.item)).toEqual(expected);
    expect(completed.find((entry) => entry.item === 'student_picture')).toEqual(portrait);
    // Every stored entry is kept as it was, hidden ones included.
    expect(completed.filter((entry) => entry.item !== 'student_picture')).toEqual(items);
  });

  test('a complete cover list is kept as it is, the portrait hidden if the teacher hid it', () => {
    const items = defaultSettings().coverItems.map((entry) => ({ ...entry, show: entry.item !== 'student_picture' })).reverse();
    expect(completeSettings({ coverItems: items })!.coverItems).toEqual(items);
  });

  test.each([null, 42, 'text', [1, 2]])('%j is no settings record', (value) => {
    expect(completeSettings(value)).toBeNull();
  });
});
