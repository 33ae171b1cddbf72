// The end-of-cycle summary: the level suggested from the results of the
// cycle, the links of its rows to the skills tree, and what is stored for a
// pupil, read back through the real bridge.
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { models } from '@ui/data/models';
import {
  SYNTHESIS_DOMAINS,
  SYNTHESIS_ROWS,
  fillSynthesis,
  isGrandeSection,
  pathKey,
  readSynthesis,
  rowLinks,
  splitName,
  suggestedLevel,
  tallyRow,
  type BranchPath,
} from '@ui/data/synthesis';
import { defaultSettings } from '@ui/data/constants';
import type { SkillNode, SkillsModel } from '@ui/data/types';
import { DAMAGED_PUPIL_FILE, importPupil, readPupilRows } from '@ui/data/pupilImport';
import { type DatabaseFixture, openDatabaseFixture } from './databaseFixture';

/** A pupil's tree: domain → main skill → as many skills as `valid` has entries, validated where true. */
function tree(domains: Record<string, Record<string, boolean[]>>): SkillNode[] {
  return Object.entries(domains).map(([domain, mains], d) => ({
    id: `d${d}`,
    title: domain,
    depth: 0,
    skills: Object.entries(mains).map(([main, valid], m) => ({
      id: `d${d}m${m}`,
      title: main,
      depth: 1,
      skills: valid.map((v, s) => ({ id: `d${d}m${m}s${s}`, title: `Compétence ${s}`, depth: 2, valid: v })),
    })),
  }));
}

const marks = (validated: number, total: number): boolean[] => Array.from({ length: total }, (_, i) => i < validated);

describe('the suggested level', () => {
  const link: BranchPath[] = [['Langage', 'Oral']];
  const cases: { name: string; trees: SkillNode[][]; links?: BranchPath[]; level: string | null; tally?: [number, number] }[] = [
    { name: 'nothing validated', trees: [tree({ Langage: { Oral: marks(0, 6) } })], level: 'not-yet' },
    { name: 'just under one third', trees: [tree({ Langage: { Oral: marks(3, 10) } })], level: 'not-yet' },
    { name: 'one third exactly', trees: [tree({ Langage: { Oral: marks(2, 6) } })], level: 'on-the-way' },
    { name: 'just under two thirds', trees: [tree({ Langage: { Oral: marks(5, 8) } })], level: 'on-the-way' },
    { name: 'two thirds exactly', trees: [tree({ Langage: { Oral: marks(4, 6) } })], level: 'often' },
    { name: 'every skill', trees: [tree({ Langage: { Oral: marks(3, 3) } })], level: 'often' },
    { name: 'a linked branch without skills', trees: [tree({ Langage: { Oral: [] } })], level: null, tally: [0, 0] },
    { name: 'no linked branch in the tree', trees: [tree({ Agir: { Courir: marks(3, 3) } })], level: null, tally: [0, 0] },
    { name: 'a row linked to nothing', trees: [tree({ Langage: { Oral: marks(3, 3) } })], links: [], level: null },
    {
      name: 'earlier years counted with this one',
      trees: [tree({ Langage: { Oral: marks(4, 4) } }), tree({ Langage: { Oral: marks(0, 2) } })],
      level: 'often',
      tally: [4, 6],
    },
    {
      name: 'only the linked main skill of a domain',
      trees: [tree({ Langage: { Oral: marks(1, 3), Écrit: marks(3, 3) } })],
      level: 'on-the-way',
      tally: [1, 3],
    },
    {
      name: 'a whole domain linked, its main skill too: each skill once',
      trees: [tree({ Langage: { Oral: marks(1, 3), Écrit: marks(3, 3) } })],
      links: [['Langage'], ['Langage', 'Oral']],
      level: 'often',
      tally: [4, 6],
    },
    {
      name: 'titles retyped with other case, accents and apostrophes',
      trees: [tree({ "L'ÉCRIT": { "Découvrir l’écrit": marks(2, 2) } })],
      links: [["L'écrit", "Decouvrir l'écrit"]],
      level: 'often',
    },
  ];
  test.each(cases)('$name', ({ trees, links, level, tally }) => {
    const counted = tallyRow(links ?? link, trees);
    expect(suggestedLevel(counted)).toBe(level);
    if (tally) expect([counted.validated, counted.total]).toEqual(tally);
  });
});

describe('the links of a row', () => {
  const row = SYNTHESIS_ROWS.find((r) => r.id === 'writing')!;

  test.each([
    ['no links set', {}, row.links],
    ['no settings record', undefined, row.links],
    ["the teacher's links", { writing: [['Langage'], ['Langage', 'Écrire']] }, [['Langage'], ['Langage', 'Écrire']]],
    ['links removed', { writing: [] }, []],
    ['another row set only', { memorising: [['Langage']] }, row.links],
    ['malformed entries left out', { writing: [['Langage'], 'Langage', [], ['a', 'b', 'c'], [3]] }, [['Langage']]],
    ['a list instead of a record', [['Langage']], row.links],
  ])('%s', (_name, links, expected) => {
    expect(rowLinks(row, links)).toEqual(expected);
  });

  // The default links are the built-in models' titles: a model renamed
  // without its links would leave the teacher with rows that suggest nothing.
  const branchKeys = (model: SkillsModel) =>
    new Set(model.skills.flatMap((domain) => [pathKey([domain.title]), ...(domain.skills ?? []).map((main) => pathKey([domain.title, main.title]))]));
  test.each(Object.entries(models))('every row finds a default branch in the model "%s"', (_name, model) => {
    const keys = branchKeys(model);
    const unlinked = SYNTHESIS_ROWS.filter((r) => !r.links.some((path) => keys.has(pathKey(path)))).map((r) => r.title);
    expect(unlinked).toEqual([]);
  });

  test('every default link names a branch of some built-in model', () => {
    const keys = new Set(Object.values(models).flatMap((model) => [...branchKeys(model)]));
    const unknown = SYNTHESIS_ROWS.flatMap((r) => r.links.filter((path) => !keys.has(pathKey(path))));
    expect(unknown).toEqual([]);
  });
});

describe('the document of a pupil', () => {
  test.each([
    ['Léa', 'Léa', ''],
    ['Léa Martin', 'Léa', 'Martin'],
    ['MARTIN Léa', 'Léa', 'MARTIN'],
    ['Léa MARTIN', 'Léa', 'MARTIN'],
    ['Marie-Lou DE LA FONTAINE', 'Marie-Lou', 'DE LA FONTAINE'],
    ['DE LA FONTAINE Marie Lou', 'Marie Lou', 'DE LA FONTAINE'],
    ['  Noé   Petit  ', 'Noé', 'Petit'],
  ])('the name "%s" gives first name "%s" and last name "%s"', (name, firstName, lastName) => {
    expect(splitName(name)).toEqual({ firstName, lastName });
  });

  test.each([
    ['GS – Les Hérissons', true],
    ['Grande section', true],
    ['MS/GS', true],
    ['MS-GS 2', true],
    ['GS2', true],
    ['grandes sections', true],
    ['MS – Les Loups', false],
    ['Les Grands', false],
    ['Mme Gsell', false],
  ])('the classroom "%s" is a grande section: %s', (name, expected) => {
    expect(isGrandeSection({ name })).toBe(expected);
  });

  test('stored values that are no level or text are left out', () => {
    expect(readSynthesis(null)).toEqual({ levels: {}, texts: {} });
    expect(readSynthesis('pas du JSON')).toEqual({ levels: {}, texts: {} });
    expect(
      readSynthesis(
        JSON.stringify({ levels: { writing: 'often', moving: 'parfois', unknown: 'often' }, texts: { world: 'Curieuse', language: 3, other: 'x' } }),
      ),
    ).toEqual({ levels: { writing: 'often' }, texts: { world: 'Curieuse' } });
  });

  test('the choice wins over the suggestion, the headings carry the first name, every row in order', () => {
    const current = tree({
      'Mobiliser le langage dans toutes ses dimensions': { "L'écrit : Commencer à écrire tout seul": marks(3, 3) },
      'Explorer le monde': { 'Se repérer dans le temps': marks(0, 3) },
    });
    const student = {
      id: 'p',
      classroom: 'c',
      name: 'MARTIN Léa',
      evaluation: null,
      synthesis: JSON.stringify({ levels: { 'time-and-space': 'on-the-way' }, texts: { world: 'Curieuse de tout.' } }),
    };
    const settings = { ...defaultSettings(), schoolName: 'École des Lilas', teacherName: 'Mme Roux', directionName: 'M. Blanc' };
    const document = fillSynthesis(student, [current], settings);
    expect(document).toMatchObject({ schoolName: 'École des Lilas', firstName: 'Léa', lastName: 'MARTIN', teacherName: 'Mme Roux', directionName: 'M. Blanc' });
    expect(document.headings).toEqual({
      'not-yet': 'Léa ne réussit pas encore',
      'on-the-way': 'Léa est en voie de réussite',
      often: 'Léa réussit souvent',
    });
    expect(document.domains.map((d) => d.rows.map((r) => r.id))).toEqual(SYNTHESIS_DOMAINS.map((d) => d.rows.map((r) => r.id)));
    const rows = new Map(document.domains.flatMap((d) => d.rows).map((r) => [r.id, r]));
    expect(rows.get('writing')).toMatchObject({ suggested: 'often', chosen: null, level: 'often' });
    expect(rows.get('time-and-space')).toMatchObject({ suggested: 'not-yet', chosen: 'on-the-way', level: 'on-the-way' });
    expect(rows.get('using-numbers')).toMatchObject({ suggested: null, chosen: null, level: null });
    expect(document.domains.find((d) => d.id === 'world')?.text).toBe('Curieuse de tout.');
    expect(document.domains.find((d) => d.id === 'language')?.text).toBe('');
  });
});

describe('what is stored for a pupil', () => {
  let fx: DatabaseFixture;
  beforeAll(async () => {
    fx = await openDatabaseFixture();
  });
  afterAll(() => fx.close());
  afterEach(() => fx.reset());

  const model: SkillsModel = {
    title: 'GS',
    skills: [
      {
        title: 'Explorer le monde',
        skills: [{ title: 'Se repérer dans le temps', skills: [{ title: 'Les jours.' }, { title: 'Les mois.' }, { title: 'Les saisons.' }] }],
      },
    ],
  };

  async function pupil(name = 'Léa Martin') {
    const classroom = await fx.database.createClassroom('GS – Les Loups', 2026, model);
    const id = await fx.database.createStudent(classroom, name);
    return { classroom, id };
  }

  const stored = async (id: string) => JSON.parse(String((await fx.database.getStudent(id)).synthesis)) as unknown;

  test('levels and texts kept member by member; clearing a level goes back to the suggestion', async () => {
    const { id } = await pupil();
    expect((await fx.database.getStudent(id)).synthesis).toBeNull();
    // Sent together, unawaited, as quick clicks and keystrokes send them: none undoes another.
    await Promise.all([
      fx.database.setSynthesisLevel(id, 'writing', 'often'),
      fx.database.setSynthesisLevel(id, 'time-and-space', 'not-yet'),
      fx.database.setSynthesisText(id, 'world', 'Curieuse « de tout ».'),
      fx.database.setSynthesisText(id, 'language', 'Parle volontiers.'),
    ]);
    expect(await stored(id)).toEqual({
      levels: { writing: 'often', 'time-and-space': 'not-yet' },
      texts: { world: 'Curieuse « de tout ».', language: 'Parle volontiers.' },
    });
    await fx.database.setSynthesisLevel(id, 'time-and-space', null);
    await fx.database.setSynthesisText(id, 'language', '');
    expect(await stored(id)).toEqual({ levels: { writing: 'often' }, texts: { world: 'Curieuse « de tout ».', language: '' } });
  });

  test('a column holding no JSON record starts again from an empty one', async () => {
    const { id } = await pupil();
    for (const junk of ['pas du JSON', '[1,2]', '{"levels":"x"}']) {
      await fx.execute('UPDATE student SET synthesis = ?1 WHERE id = ?2', [junk, id]);
      await fx.database.setSynthesisLevel(id, 'writing', 'on-the-way');
      expect(await stored(id), junk).toMatchObject({ levels: { writing: 'on-the-way' } });
    }
  });

  test('an unknown row or domain is refused, nothing written', async () => {
    const { id } = await pupil();
    expect(() => fx.database.setSynthesisLevel(id, 'cooking', 'often')).toThrow("La ligne cooking de la synthèse n'existe pas.");
    expect(() => fx.database.setSynthesisText(id, 'cooking', 'x')).toThrow("Le domaine cooking de la synthèse n'existe pas.");
    expect((await fx.database.getStudent(id)).synthesis).toBeNull();
  });

  test("a pupil's file brings the summary of each of his years with it; a summary that is no text is a damaged file", async () => {
    const classroom = await fx.database.createClassroom('GS – Les Loups', 2026, model);
    const earlier = JSON.stringify({ levels: { writing: 'not-yet' }, texts: {} });
    const current = JSON.stringify({ levels: { writing: 'often' }, texts: { world: 'Curieuse.' } });
    const rows = {
      classrooms: [
        { id: 'ms', name: 'MS', startYear: 2025, archived: 1 },
        { id: 'gs', name: 'GS', startYear: 2026, archived: 0 },
      ],
      classroomSkills: [],
      students: [
        { id: 'a', classroom: 'ms', name: 'Léa', evaluation: null, portrait: null, child: 'x', synthesis: earlier },
        { id: 'b', classroom: 'gs', name: 'Léa', evaluation: null, portrait: null, child: 'x', synthesis: current },
      ],
      studentSkills: [],
    };
    const plan = await importPupil(fx.database, classroom, readPupilRows(rows));
    expect((await fx.database.getStudent(plan.studentId)).synthesis).toBe(current);
    const [year] = await fx.database.getEarlierYears(plan.studentId);
    expect(year.student.synthesis).toBe(earlier);

    const spoilt = structuredClone(rows);
    (spoilt.students[0] as Record<string, unknown>).synthesis = { levels: {} };
    expect(() => readPupilRows(spoilt)).toThrow(DAMAGED_PUPIL_FILE);
  });

  test("the suggestion reads this year's results and the earlier years', the choice stays the pupil's of this year", async () => {
    const { classroom, id } = await pupil();
    const skills = (await fx.database.getStudentSkillsTree(id))[0].skills![0].skills!;
    const valid = { comment: '', obtainingMonth: 'Mai', valid: true, picture: '' };
    await fx.database.updateStudentSkillOptions(id, skills[0].id, valid);
    await fx.database.setSynthesisLevel(id, 'writing', 'not-yet');
    const rowOf = async (studentId: string, row: string) =>
      (await fx.database.getSynthesis(studentId, defaultSettings())).domains.flatMap((d) => d.rows).find((r) => r.id === row)!;
    expect(await rowOf(id, 'time-and-space')).toMatchObject({ suggested: 'on-the-way', tally: { validated: 1, total: 3 } });

    // The next year's class has the same branch: both years count.
    const next = await fx.database.moveToNextYear(classroom, { name: 'CP', model, students: [id] });
    const [moved] = await fx.database.getStudents(next);
    const nextSkills = (await fx.database.getStudentSkillsTree(moved.id))[0].skills![0].skills!;
    await fx.database.updateStudentSkillOptions(moved.id, nextSkills[0].id, valid);
    await fx.database.updateStudentSkillOptions(moved.id, nextSkills[1].id, valid);
    await fx.database.updateStudentSkillOptions(moved.id, nextSkills[2].id, valid);
    expect(await rowOf(moved.id, 'time-and-space')).toMatchObject({ suggested: 'often', tally: { validated: 4, total: 6 } });
    expect(await rowOf(moved.id, 'writing')).toMatchObject({ chosen: null });
    expect(await rowOf(id, 'writing')).toMatchObject({ chosen: 'not-yet' });
  });
});
