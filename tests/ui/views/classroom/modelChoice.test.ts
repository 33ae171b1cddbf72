// The model preselected from a classroom's name: its stated level, in any
// case and accents, else the first model.
import { describe, expect, test } from 'vitest';
import { models } from '@ui/data/models';
import { nextYearName, preselectedModel, statedLevel } from '@ui/views/classroom/modelChoice';

const BUILT_IN = Object.keys(models);

describe('statedLevel', () => {
  test.each([
    { name: 'GS – Les Hérissons', expected: 'grande' },
    { name: 'Les Hérissons (gs)', expected: 'grande' },
    { name: 'GS2', expected: 'grande' },
    { name: 'ms-Les Renards', expected: 'moyenne' },
    { name: 'Classe de PS', expected: 'petite' },
    { name: 'Petite section', expected: 'petite' },
    { name: 'MOYENNE SECTION B', expected: 'moyenne' },
    { name: 'Grandes sections', expected: 'grande' },
    { name: 'grande-section', expected: 'grande' },
    { name: 'Pétite Séction', expected: 'petite' },
    { name: 'Toute petite section', expected: 'petite' },
    { name: 'MS/GS', expected: 'moyenne' },
    { name: 'Les Loups', expected: null },
    { name: 'Classe de Mme Sims', expected: null },
    { name: 'Les Grands', expected: null },
    { name: 'Une grande classe', expected: null },
    { name: 'TPS', expected: null },
    { name: '', expected: null },
  ])('"$name" → $expected', ({ name, expected }) => {
    expect(statedLevel(name)).toBe(expected);
  });
});

describe('preselectedModel', () => {
  test.each([
    { name: 'GS – Les Hérissons', models: BUILT_IN, expected: 'Grande section' },
    { name: 'MS Les Renards', models: BUILT_IN, expected: 'Moyenne section' },
    { name: 'ps', models: BUILT_IN, expected: 'Petite section' },
    { name: 'Ma classe', models: BUILT_IN, expected: 'Petite section' },
    // Only the empty models are offered at this level: one of them, not another level's.
    { name: 'GS', models: ['Petite section', 'Grande section (vide)'], expected: 'Grande section (vide)' },
    // Existing classrooms as models are matched by their own names.
    { name: 'GS 2026', models: ['Les Loups', 'PS B', 'GS B'], expected: 'GS B' },
    { name: 'GS 2026', models: ['Les Loups', 'PS B'], expected: 'Les Loups' },
    { name: 'GS', models: [], expected: '' },
  ])('"$name" among $models → "$expected"', ({ name, models: names, expected }) => {
    expect(preselectedModel(name, names)).toBe(expected);
  });
});

describe('nextYearName', () => {
  test.each([
    { name: 'PS – Les Loups', expected: 'MS – Les Loups' },
    { name: 'ms-Les Renards', expected: 'gs-Les Renards' },
    { name: 'Les Hérissons (Ms)', expected: 'Les Hérissons (Gs)' },
    { name: 'PS2', expected: 'MS2' },
    { name: 'Petite section', expected: 'Moyenne section' },
    { name: 'MOYENNE SECTION B', expected: 'GRANDE SECTION B' },
    { name: 'Pétite Séction', expected: 'Moyenne Séction' },
    { name: 'Classe des petites-sections', expected: 'Classe des moyennes-sections' },
    // Only the level changes, the first one named in a mixed class.
    { name: 'PS/MS', expected: 'MS/MS' },
    // The last level, or none stated: the name as it is.
    { name: 'GS – Les Hérissons', expected: 'GS – Les Hérissons' },
    { name: 'Les Loups', expected: 'Les Loups' },
    { name: 'Classe de Mme Sims', expected: 'Classe de Mme Sims' },
  ])('"$name" → "$expected"', ({ name, expected }) => {
    expect(nextYearName(name)).toBe(expected);
  });
});
