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
        '{"item":"student","label":"Élève","show":true},{"item":"year","label":"Année","show":true}],' +
        '"password":"","help":{}}',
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

  test.each([null, 42, 'text', [1, 2]])('%j is no settings record', (value) => {
    expect(completeSettings(value)).toBeNull();
  });
});
