import { describe, expect, test } from 'vitest';
import { compareNames, foldForSearch, sortByName } from '@ui/data/frenchOrder';

describe('French order of names', () => {
  test.each([
    { names: ['Zoé', 'Éloïse', 'Adam', 'Emma'], sorted: ['Adam', 'Éloïse', 'Emma', 'Zoé'] },
    { names: ['Louise', 'Léa', 'lucas'], sorted: ['Léa', 'Louise', 'lucas'] },
    { names: ['élodie', 'Elias', 'Ève', 'Eva'], sorted: ['Elias', 'élodie', 'Eva', 'Ève'] },
    { names: ['Jules 2', 'Jules 10', 'Jules 1'], sorted: ['Jules 1', 'Jules 2', 'Jules 10'] },
    { names: ['Çali', 'Chloé', 'Camille'], sorted: ['Çali', 'Camille', 'Chloé'] },
  ])('$names → $sorted', ({ names, sorted }) => {
    const list = names.map((name, id) => ({ id, name }));
    expect(sortByName(list).map((p) => p.name)).toEqual(sorted);
    expect(list.map((p) => p.name)).toEqual(names);
  });

  test('names that differ only by case or accents compare equal and keep their order', () => {
    expect(compareNames('Éva', 'eva')).toBe(0);
    const list = [{ name: 'Éva', id: 1 }, { name: 'eva', id: 2 }, { name: 'EVA', id: 3 }];
    expect(sortByName(list).map((p) => p.id)).toEqual([1, 2, 3]);
  });
});

describe('folding for search', () => {
  test.each([
    { text: 'Dénombrer', folded: 'denombrer' },
    { text: 'ÉCOUTER', folded: 'ecouter' },
    { text: 'Noël à l’école', folded: 'noel a l’ecole' },
    { text: 'Œuvre', folded: 'œuvre' },
    { text: 'façon', folded: 'facon' },
  ])('"$text" → "$folded"', ({ text, folded }) => {
    expect(foldForSearch(text)).toBe(folded);
  });
});
