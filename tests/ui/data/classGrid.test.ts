// The class grid's reading and its cell changes, against the real bridge:
// what each cell says of the stored text (texts written by other versions
// and damaged ones included), which pupils and skills make the grid, and a
// cell validated or unvalidated then put back byte for byte.
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { loadClassGrid, undoCellChange, unvalidateCell, validateCell } from '@ui/data/classGrid';
import { type DatabaseFixture, openDatabaseFixture, refuse } from './databaseFixture';
import { gridModel } from './support';

let fx: DatabaseFixture;
beforeAll(async () => {
  fx = await openDatabaseFixture();
});
afterAll(() => fx.close());
afterEach(() => fx.reset());

interface Classroom {
  id: string;
  pupils: Record<string, string>;
  /** Skill ids by title. */
  skills: Record<string, string>;
}

async function classroom(names = ['Adam', 'Léa', 'Zoé']): Promise<Classroom> {
  const id = await fx.database.createClassroom('Les Grands', 2025, gridModel(2, 2, 2));
  const pupils: Record<string, string> = {};
  for (const name of names) pupils[name] = await fx.database.createStudent(id, name);
  const rows = await fx.select('SELECT id, title FROM classroom_skill WHERE classroom = ?1 AND depth = 2', [id]);
  return { id, pupils, skills: Object.fromEntries(rows.map((r) => [String(r.title), String(r.id)])) };
}

const store = (c: Classroom, pupil: string, skill: string, data: string | null) =>
  fx.execute('UPDATE student_skill SET data = ?1 WHERE student = ?2 AND id = ?3', [data, c.pupils[pupil], c.skills[skill]]);

const textOf = async (c: Classroom, pupil: string, skill: string) =>
  (await fx.select('SELECT data FROM student_skill WHERE student = ?1 AND id = ?2', [c.pupils[pupil], c.skills[skill]]))[0].data;

describe('the grid read', () => {
  test('gives the tree and, per pupil, each skill’s validation, month and mark, whatever the stored text', async () => {
    const c = await classroom();
    const cases = [
      { name: 'validated in October with a comment', data: '{"comment":"Bien","obtainingMonth":"Octobre","valid":true,"picture":""}', cell: { valid: true, month: 'Octobre', marked: true } },
      { name: 'validated with a picture, members reordered', data: '{"valid":true, "picture":"pictures/a.jpg","obtainingMonth":"Mars"}', cell: { valid: true, month: 'Mars', marked: true } },
      { name: 'a month but not validated', data: '{"comment":"","obtainingMonth":"Mai","valid":false,"picture":""}', cell: { valid: false, month: 'Mai', marked: false } },
      { name: 'valid written as a text', data: '{"valid":"true","obtainingMonth":"Juin"}', cell: { valid: false, month: 'Juin', marked: false } },
      { name: 'a month that is no text, an empty comment', data: '{"valid":true,"obtainingMonth":3,"comment":""}', cell: { valid: true, month: '', marked: false } },
      { name: 'NULL', data: null, cell: { valid: false, month: '', marked: false } },
      { name: 'not JSON', data: '{"valid":tru', cell: { valid: false, month: '', marked: false } },
      { name: 'JSON but no object', data: '[1,2]', cell: { valid: false, month: '', marked: false } },
    ];
    const titles = Object.keys(c.skills);
    expect(titles.length).toBeGreaterThanOrEqual(cases.length);
    for (const [i, row] of cases.entries()) await store(c, 'Léa', titles[i], row.data);
    // Another classroom's pupils, and a pupil of this one who lost a copy, stay out.
    const other = await fx.database.createClassroom('Les Moyens', 2025, gridModel(1, 1, 1));
    await fx.database.createStudent(other, 'Hors classe');
    await fx.execute('DELETE FROM student_skill WHERE student = ?1 AND id = ?2', [c.pupils.Zoé, c.skills.D0M0S0]);
    const empty = await fx.database.createStudent(c.id, 'Sans arbre', false);

    const grid = await loadClassGrid(c.id);
    expect(grid.domains.map((d) => [d.title, (d.skills ?? []).map((m) => [m.title, (m.skills ?? []).map((s) => s.id)])])).toEqual(
      ['D0', 'D1'].map((d) => [d, ['M0', 'M1'].map((m) => [`${d}${m}`, ['S0', 'S1'].map((s) => c.skills[`${d}${m}${s}`])])]),
    );
    const pupils = Object.fromEntries(grid.pupils.map((p) => [p.name, p]));
    expect(Object.keys(pupils).sort()).toEqual(['Adam', 'Léa', 'Sans arbre', 'Zoé']);
    expect(pupils['Sans arbre']).toEqual({ id: empty, name: 'Sans arbre', cells: {} });
    for (const [i, row] of cases.entries()) expect(pupils.Léa.cells[c.skills[titles[i]]], row.name).toEqual(row.cell);
    expect(Object.keys(pupils.Adam.cells).sort()).toEqual(Object.values(c.skills).sort());
    expect(Object.values(pupils.Adam.cells).every((cell) => !cell.valid && cell.month === '' && !cell.marked)).toBe(true);
    expect(pupils.Zoé.cells[c.skills.D0M0S0]).toBeUndefined();
    expect(Object.keys(pupils.Zoé.cells)).toHaveLength(7);
  });

  test('of a classroom without skills or pupils is empty, not a failure', async () => {
    const id = await fx.database.createClassroom('Vide', 2025, { title: 'Vide', skills: [] });
    expect(await loadClassGrid(id)).toEqual({ domains: [], pupils: [] });
  });
});

describe('a cell', () => {
  test('validated takes the month and keeps comment and picture; its undo puts the former text back byte for byte', async () => {
    const c = await classroom();
    const former = '{"valid":false, "comment":"Photo du puzzle","picture":"pictures/p.jpg","obtainingMonth":""}';
    await store(c, 'Léa', 'D1M0S1', former);
    const change = await validateCell(c.pupils.Léa, c.skills.D1M0S1, 'Novembre');
    expect(JSON.parse(String(await textOf(c, 'Léa', 'D1M0S1')))).toEqual({
      skillId: c.skills.D1M0S1,
      comment: 'Photo du puzzle',
      obtainingMonth: 'Novembre',
      valid: true,
      picture: 'pictures/p.jpg',
    });
    expect((await loadClassGrid(c.id)).pupils.find((p) => p.name === 'Léa')?.cells[c.skills.D1M0S1]).toEqual({
      valid: true,
      month: 'Novembre',
      marked: true,
    });
    await undoCellChange(change);
    expect(await textOf(c, 'Léa', 'D1M0S1')).toBe(former);
    // Nobody else's result was touched.
    expect((await fx.select("SELECT COUNT(*) AS n FROM student_skill WHERE data LIKE '%Novembre%'"))[0].n).toBe(0);
  });

  test('unvalidated keeps month, comment, picture and note; its undo gives the validation back; a missing copy changes nothing', async () => {
    const c = await classroom();
    const former = '{"comment":"Seul","obtainingMonth":"Octobre","valid":true,"picture":"pictures/o.jpg","audio":"sons/o.ogg"}';
    await store(c, 'Adam', 'D0M1S0', former);
    const change = await unvalidateCell(c.id, c.pupils.Adam, c.skills.D0M1S0);
    expect(JSON.parse(String(await textOf(c, 'Adam', 'D0M1S0')))).toEqual({
      skillId: c.skills.D0M1S0,
      comment: 'Seul',
      obtainingMonth: 'Octobre',
      valid: false,
      picture: 'pictures/o.jpg',
      audio: 'sons/o.ogg',
    });
    await undoCellChange(change!);
    expect(await textOf(c, 'Adam', 'D0M1S0')).toBe(former);

    await fx.execute('DELETE FROM student_skill WHERE student = ?1 AND id = ?2', [c.pupils.Zoé, c.skills.D0M1S0]);
    const before = await fx.select('SELECT * FROM student_skill ORDER BY position');
    expect(await unvalidateCell(c.id, c.pupils.Zoé, c.skills.D0M1S0)).toBeNull();
    expect(await fx.select('SELECT * FROM student_skill ORDER BY position')).toEqual(before);
  });

  test('a refused write fails and leaves the text as it was', async () => {
    const c = await classroom();
    const before = await textOf(c, 'Zoé', 'D0M0S1');
    await refuse(fx, 'UPDATE', 'student_skill');
    await expect(validateCell(c.pupils.Zoé, c.skills.D0M0S1, 'Mars')).rejects.toMatch('refusé');
    expect(await textOf(c, 'Zoé', 'D0M0S1')).toBe(before);
  });
});
