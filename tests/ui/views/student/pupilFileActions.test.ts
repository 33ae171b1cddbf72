import { describe, expect, test } from 'vitest';
import type { PupilImportPlan } from '@ui/data/pupilImport';
import { importedText, pupilFileName } from '@ui/views/student/pupilFileActions';

describe('pupilFileName', () => {
  test.each([
    { row: 'one school year', name: 'Léa Martin', years: [2025, 2025], expected: 'Léa Martin - carnet 2025-2026.tamarel-eleve' },
    { row: 'a whole cycle', name: 'Léa', years: [2024, 2026], expected: 'Léa - carnet 2024-2027.tamarel-eleve' },
    { row: 'characters a file system refuses made "-"', name: 'Tom/Léo: "A"', years: [2025, 2026], expected: 'Tom-Léo- -A- - carnet 2025-2027.tamarel-eleve' },
  ])('$row', ({ name, years, expected }) => {
    expect(pupilFileName(name, years[0], years[1])).toBe(expected);
  });
});

describe('importedText', () => {
  const plan = (unmatched: number): PupilImportPlan => ({ name: 'Léa', studentId: 's', earlierYears: 1, carried: 2, unmatched, queries: [] });
  test.each([
    { unmatched: 0, expected: "L'élève « Léa » a été importé dans la classe « GS »." },
    {
      unmatched: 1,
      expected: "L'élève « Léa » a été importé dans la classe « GS ». 1 résultat de cette année n'a pas été repris : aucune compétence de la classe ne porte son nom.",
    },
    {
      unmatched: 3,
      expected: "L'élève « Léa » a été importé dans la classe « GS ». 3 résultats de cette année n'ont pas été repris : aucune compétence de la classe ne porte leur nom.",
    },
  ])('with $unmatched result(s) left out', ({ unmatched, expected }) => {
    expect(importedText(plan(unmatched), 'GS')).toBe(expected);
  });
});
