import { describe, expect, test } from 'vitest';
import { bookletFileNames, filesAlreadyThere, replaceQuestion } from '@ui/views/booklets/bookletFiles';

describe('bookletFileNames', () => {
  test.each([
    { row: 'a plain name, as stored', names: ['Léa Martin'], expected: ['Carnet de suivi - Léa Martin - 2025-2026.pdf'] },
    {
      row: 'every refused character made "-"',
      names: ['A/B\\C:D*E?F"G<H>I|J\u0000K'],
      expected: ['Carnet de suivi - A-B-C-D-E-F-G-H-I-J-K - 2025-2026.pdf'],
    },
    {
      row: 'a second and third "Léa" numbered',
      names: ['Léa', 'Tom', 'Léa', 'Léa'],
      expected: [
        'Carnet de suivi - Léa - 2025-2026.pdf',
        'Carnet de suivi - Tom - 2025-2026.pdf',
        'Carnet de suivi - Léa - 2025-2026 (2).pdf',
        'Carnet de suivi - Léa - 2025-2026 (3).pdf',
      ],
    },
    {
      row: 'names equal once made portable or without case',
      names: ['Léa/Tom', 'Léa:Tom', 'LÉA-TOM'],
      expected: [
        'Carnet de suivi - Léa-Tom - 2025-2026.pdf',
        'Carnet de suivi - Léa-Tom - 2025-2026 (2).pdf',
        'Carnet de suivi - LÉA-TOM - 2025-2026 (3).pdf',
      ],
    },
  ])('$row', ({ names, expected }) => {
    expect(bookletFileNames(names, 2025)).toEqual(expected);
  });
});

test('the summaries are named after the pupils the same way, under their own title', () => {
  expect(bookletFileNames(['Léa Martin', 'Tom', 'léa martin'], 2025, 'synthesis')).toEqual([
    'Synthèse - Léa Martin - 2025-2026.pdf',
    'Synthèse - Tom - 2025-2026.pdf',
    'Synthèse - léa martin - 2025-2026 (2).pdf',
  ]);
});

test('the files already in the folder are found, and the question counts them', () => {
  const names = bookletFileNames(['Léa', 'Tom', 'Léa'], 2025);
  const entries = ['Carnet de suivi - Léa - 2025-2026 (2).pdf', 'notes.txt', 'Carnet de suivi - Tom - 2025-2026.pdf'];
  const there = filesAlreadyThere(names, entries);
  expect(there).toEqual(['Carnet de suivi - Tom - 2025-2026.pdf', 'Carnet de suivi - Léa - 2025-2026 (2).pdf']);
  expect(replaceQuestion(there.length)).toBe('2 fichiers existent déjà dans ce dossier. Les remplacer ?');
  expect(replaceQuestion(1)).toBe('Un fichier existe déjà dans ce dossier. Le remplacer ?');
});
