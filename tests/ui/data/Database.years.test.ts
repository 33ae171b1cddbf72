// A class moved on to the next school year, and a pupil's earlier years read
// back, against the real bridge.
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import type { SkillNode, SkillResult } from '@ui/data/types';
import { type DatabaseFixture, openDatabaseFixture, refuse } from './databaseFixture';
import { expectShown, gridModel } from './support';

const EMPTY_RESULT = { comment: '', obtainingMonth: '', valid: false, picture: '' };

let fx: DatabaseFixture;
beforeAll(async () => {
  fx = await openDatabaseFixture();
});
afterAll(() => fx.close());
afterEach(() => fx.reset());

/** The skill nodes (depth 2) of a tree, in order. */
const skillsOf = (tree: SkillNode[]) => tree.flatMap((d) => (d.skills ?? []).flatMap((m) => m.skills ?? []));

const validated = (month: string, comment = 'Bravo', picture = ''): SkillResult => ({ comment, obtainingMonth: month, valid: true, picture });

/** A classroom of `startYear` with three pupils; Léa has a portrait, an assessment and two results. */
async function firstYear(startYear = 2025) {
  const { database } = fx;
  const classroom = await database.createClassroom('PS – Les Loups', startYear, gridModel(2, 1, 2));
  const [lea, hugo, ines] = [
    await database.createStudent(classroom, 'Léa'),
    await database.createStudent(classroom, 'Hugo'),
    await database.createStudent(classroom, 'Inès'),
  ];
  const skills = skillsOf(await database.getClassroomSkillsTree(classroom));
  await database.updateStudentPortrait(lea, 'pictures/lea.jpg');
  await database.updateStudentEvaluation(lea, '<div>Une belle année.</div>');
  await database.updateStudentSkillOptions(lea, skills[0].id, validated('Octobre', 'Avec ses mots', 'pictures/a.jpg'));
  await database.updateStudentSkillOptions(lea, skills[3].id, validated('Mai'));
  await database.updateStudentSkillOptions(hugo, skills[1].id, validated('Mars'));
  return { classroom, lea, hugo, ines, skills };
}

const tables = async () => ({
  classroom: await fx.select('SELECT * FROM classroom ORDER BY rowid'),
  classroom_skill: await fx.select('SELECT * FROM classroom_skill ORDER BY rowid'),
  student: await fx.select('SELECT * FROM student ORDER BY rowid'),
  student_skill: await fx.select('SELECT * FROM student_skill ORDER BY rowid'),
});

describe('moving a class to the next school year', () => {
  test('makes next year’s class with the chosen model, moves the ticked pupils as the same children, archives the old class', async () => {
    const year = await firstYear();
    const before = await tables();
    const model = gridModel(1, 2, 1);

    const next = await fx.database.moveToNextYear(year.classroom, { name: 'MS – Les Loups', model, students: [year.lea, year.hugo] });

    const after = await tables();
    expect(after.classroom).toEqual([
      { ...before.classroom[0], archived: 1 },
      { id: next, name: 'MS – Les Loups', startYear: 2026, archived: 0 },
    ]);
    // The new tree is the model's, as a classroom created from it would have.
    expect((await fx.database.getClassroomSkillsTree(next)).map(function titles(n: SkillNode): unknown {
      return [n.title, (n.skills ?? []).map(titles)];
    })).toEqual([['D0', [['D0M0', [['D0M0S0', []]]], ['D0M1', [['D0M1S0', []]]]]]]);
    // The old rows are the earlier year: left exactly as they were.
    expect(after.student.slice(0, 3)).toEqual(before.student);
    expect(after.student_skill.slice(0, before.student_skill.length)).toEqual(before.student_skill);
    expect(after.classroom_skill.slice(0, before.classroom_skill.length)).toEqual(before.classroom_skill);

    const moved = after.student.slice(3);
    expect(moved).toEqual([
      { id: expect.any(String), classroom: next, name: 'Léa', evaluation: '', portrait: 'pictures/lea.jpg', child: year.lea, synthesis: null },
      { id: expect.any(String), classroom: next, name: 'Hugo', evaluation: '', portrait: null, child: year.hugo, synthesis: null },
    ]);
    expect((await fx.database.getStudents(next)).map((s) => [s.name, s.valid])).toEqual([
      ['Hugo', 0],
      ['Léa', 0],
    ]);
    const emptyTree = (await fx.database.getClassroomSkillsTree(next)).map(withEmptyResults);
    for (const pupil of moved) expect(await fx.database.getStudentSkillsTree(String(pupil.id))).toEqual(emptyTree);
  });

  test('a failure on the way writes nothing: no new class, no pupil, the old class still active', async () => {
    const year = await firstYear();
    const before = await tables();
    await refuse(fx, 'INSERT', 'student_skill');
    await expect(
      fx.database.moveToNextYear(year.classroom, { name: 'MS', model: gridModel(1, 1, 1), students: [year.lea, year.hugo, year.ines] }),
    ).rejects.toThrow("La classe de l'année 2026-2027 n'a pas pu être créée : la classe « PS – Les Loups » est restée telle quelle.");
    await expectShown(
      fx.cmd,
      "La classe de l'année 2026-2027 n'a pas pu être créée : la classe « PS – Les Loups » est restée telle quelle.",
    );
    expect(await tables()).toEqual(before);
  });

  test('a pupil who is not in the class is refused before anything is written', async () => {
    const year = await firstYear();
    const other = await fx.database.createClassroom('Ailleurs', 2025, gridModel(1, 1, 1));
    const stranger = await fx.database.createStudent(other, 'Tom');
    const before = await tables();
    await expect(
      fx.database.moveToNextYear(year.classroom, { name: 'MS', model: gridModel(1, 1, 1), students: [year.lea, stranger] }),
    ).rejects.toThrow(`L'élève avec l'identifiant ${stranger} n'est pas dans la classe « PS – Les Loups ».`);
    expect(await tables()).toEqual(before);
  });
});

/** A classroom tree as a pupil's copy of it reads before anything is recorded. */
function withEmptyResults(node: SkillNode): SkillNode {
  if (node.depth === 2) return { ...node, ...EMPTY_RESULT };
  return { ...node, skills: (node.skills ?? []).map(withEmptyResults) };
}

describe("a pupil's earlier years", () => {
  test('every other row of the same child in an earlier year, oldest first, with its class, results and assessment', async () => {
    const year = await firstYear(2024);
    const second = await fx.database.moveToNextYear(year.classroom, { name: 'MS', model: gridModel(1, 1, 1), students: [year.lea, year.hugo] });
    const leaMs = (await fx.database.getStudents(second)).find((s) => s.name === 'Léa')!.id;
    const msSkill = skillsOf(await fx.database.getStudentSkillsTree(leaMs))[0];
    await fx.database.updateStudentSkillOptions(leaMs, msSkill.id, validated('Juin', 'En MS'));
    await fx.database.updateStudentEvaluation(leaMs, 'Bilan de MS');
    const third = await fx.database.moveToNextYear(second, { name: 'GS', model: gridModel(1, 1, 1), students: [leaMs] });
    const [leaGs] = await fx.database.getStudents(third);

    const years = await fx.database.getEarlierYears(leaGs.id);
    expect(years.map((y) => [y.classroom.name, y.classroom.startYear, y.student.id, y.student.evaluation])).toEqual([
      ['PS – Les Loups', 2024, year.lea, '<div>Une belle année.</div>'],
      ['MS', 2025, leaMs, 'Bilan de MS'],
    ]);
    const recorded = (tree: SkillNode[]) =>
      skillsOf(tree)
        .filter((s) => s.valid)
        .map((s) => [s.title, s.obtainingMonth, s.comment, s.picture]);
    expect(recorded(years[0].skills)).toEqual([
      ['D0M0S0', 'Octobre', 'Avec ses mots', 'pictures/a.jpg'],
      ['D1M0S1', 'Mai', 'Bravo', ''],
    ]);
    expect(years[0].skills.map((d) => d.title)).toEqual(['D0', 'D1']);
    expect(recorded(years[1].skills)).toEqual([['D0M0S0', 'Juin', 'En MS', '']]);

    // From a middle year only the years before it count, never a later one.
    expect((await fx.database.getEarlierYears(leaMs)).map((y) => y.student.id)).toEqual([year.lea]);
    // Hugo's years are his own; a pupil who never moved and a first year have none.
    const hugoMs = (await fx.database.getStudents(second)).find((s) => s.name === 'Hugo')!.id;
    expect((await fx.database.getEarlierYears(hugoMs)).map((y) => y.student.id)).toEqual([year.hugo]);
    for (const none of [year.ines, year.lea, 'inconnu']) expect(await fx.database.getEarlierYears(none)).toEqual([]);
  });

  test('a row of the same year, or one without a child, is no earlier year', async () => {
    const year = await firstYear(2025);
    const same = await fx.database.createClassroom('Autre classe', 2025, gridModel(1, 1, 1));
    const twin = await fx.database.createStudent(same, 'Léa');
    await fx.execute('UPDATE student SET child = ?1 WHERE id = ?2', [year.lea, twin]);
    expect(await fx.database.getEarlierYears(twin)).toEqual([]);

    // A row written by other means, without its child, still moves on with his history.
    await fx.execute('UPDATE student SET child = NULL WHERE id = ?1', [year.ines]);
    const next = await fx.database.moveToNextYear(year.classroom, { name: 'MS', model: gridModel(1, 1, 1), students: [year.ines] });
    const [ines] = await fx.database.getStudents(next);
    expect((await fx.database.getEarlierYears(ines.id)).map((y) => y.student.id)).toEqual([year.ines]);
  });
});
