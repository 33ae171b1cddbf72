// The operations that keep what a teacher recorded, against the real bridge:
// a group validation that keeps former comments and pictures, all or
// nothing, and its undo byte for byte; a removed picture given back; a
// skill moved among its siblings for the classroom and every pupil; and the
// counts a deletion question gives.
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import type { SkillNode, SkillResult } from '@ui/data/types';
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
  pupils: string[];
  /** The skills (depth 2) of the classroom, in order. */
  skills: string[];
}

async function classroom(model = gridModel(1, 1, 3), names = ['Adam', 'Léa', 'Zoé']): Promise<Classroom> {
  const id = await fx.database.createClassroom('Les Grands', 2025, model);
  const pupils: string[] = [];
  for (const name of names) pupils.push(await fx.database.createStudent(id, name));
  const skills = (await fx.select('SELECT id FROM classroom_skill WHERE depth = 2 ORDER BY rowid')).map((r) => String(r.id));
  return { id, pupils, skills };
}

const dataOf = async (skillId: string) =>
  Object.fromEntries(
    (await fx.select('SELECT student, data FROM student_skill WHERE id = ?1', [skillId])).map((r) => [r.student, r.data]),
  );

const skillTitles = (tree: SkillNode[]) => tree.flatMap((d) => (d.skills ?? []).flatMap((m) => (m.skills ?? []).map((s) => s.title)));

const february = (extra: Partial<SkillResult> = {}): SkillResult => ({
  skillId: '',
  comment: '',
  obtainingMonth: 'Février',
  valid: true,
  picture: '',
  ...extra,
});

describe('group validation', () => {
  test('keeps each chosen pupil’s comment and picture when the group’s are empty, and replaces them when given', async () => {
    const c = await classroom();
    const [adam, lea, zoe] = c.pupils;
    const skill = c.skills[0];
    await fx.database.updateStudentSkillOptions(lea, skill, {
      comment: 'Très bien',
      obtainingMonth: 'Octobre',
      valid: true,
      picture: 'pictures/octobre.jpg',
    });
    // Zoé's row written by hand with members in another order, and one with NULL.
    await fx.execute('UPDATE student_skill SET data = NULL WHERE student = ?1 AND id = ?2', [adam, skill]);

    const done = await fx.database.validateGroupSkill(skill, [adam, lea, zoe], february({ skillId: skill }));
    expect(done.changes.map((c) => c.student)).toEqual([adam, lea, zoe]);
    const stored = await dataOf(skill);
    expect(JSON.parse(stored[lea])).toEqual({
      skillId: skill,
      comment: 'Très bien',
      obtainingMonth: 'Février',
      valid: true,
      picture: 'pictures/octobre.jpg',
    });
    expect(stored[adam]).toBe(`{"skillId":"${skill}","comment":"","obtainingMonth":"Février","valid":true,"picture":""}`);
    expect(JSON.parse(stored[zoe])).toMatchObject({ comment: '', picture: '', valid: true });

    await fx.database.validateGroupSkill(skill, [lea], february({ skillId: skill, comment: 'En groupe', picture: 'pictures/fevrier.jpg' }));
    expect(JSON.parse((await dataOf(skill))[lea])).toMatchObject({ comment: 'En groupe', picture: 'pictures/fevrier.jpg' });
  });

  test('is all or nothing, and its undo puts every former text back byte for byte', async () => {
    const c = await classroom();
    const [adam, lea, zoe] = c.pupils;
    const skill = c.skills[1];
    // Texts as an older version or another writer left them: spaces, another member order, NULL.
    await fx.execute('UPDATE student_skill SET data = ?1 WHERE student = ?2 AND id = ?3', [
      '{"valid":true, "obtainingMonth":"Octobre","comment":"Photo du puzzle","picture":"pictures/a.png"}',
      lea,
      skill,
    ]);
    await fx.execute('UPDATE student_skill SET data = NULL WHERE student = ?1 AND id = ?2', [zoe, skill]);
    const before = await dataOf(skill);

    await refuse(fx, 'UPDATE', 'student_skill');
    await expect(fx.database.validateGroupSkill(skill, [adam, lea, zoe], february())).rejects.toMatch('refusé');
    expect(await dataOf(skill)).toEqual(before);
    await fx.execute('DROP TRIGGER "refuse_UPDATE_student_skill"');

    const done = await fx.database.validateGroupSkill(skill, [adam, lea, zoe], february());
    expect(await dataOf(skill)).not.toEqual(before);
    await fx.database.undoGroupValidation(done);
    expect(await dataOf(skill)).toEqual(before);
    // The untouched skills stayed as they were all along.
    expect(Object.values(await dataOf(c.skills[0]))).toEqual([0, 1, 2].map(() => '{"comment":"","obtainingMonth":"","valid":false,"picture":""}'));
  });

  test('the undo leaves a result changed again since, and skips pupils without the skill', async () => {
    const c = await classroom();
    const [adam, lea] = c.pupils;
    const skill = c.skills[0];
    const done = await fx.database.validateGroupSkill(skill, [adam, lea, 'not-a-pupil'], february());
    expect(done.changes.map((change) => change.student)).toEqual([adam, lea]);
    const later = { comment: 'Revu', obtainingMonth: 'Mars', valid: true, picture: '' };
    await fx.database.updateStudentSkillOptions(lea, skill, later);
    await fx.database.undoGroupValidation(done);
    const stored = await dataOf(skill);
    expect(JSON.parse(stored[adam])).toMatchObject({ valid: false, obtainingMonth: '' });
    expect(JSON.parse(stored[lea])).toEqual(later);
  });
});

test('a removed picture comes back into the result, unless another was chosen since', async () => {
  const c = await classroom();
  const [adam, lea] = c.pupils;
  const skill = c.skills[0];
  const removed = { comment: 'Bien', obtainingMonth: 'Mars', valid: true, picture: '', skillId: skill };
  await fx.database.updateStudentSkillOptions(adam, skill, removed);
  await fx.database.updateStudentSkillOptions(lea, skill, { ...removed, picture: 'pictures/nouvelle.jpg' });
  await fx.database.restoreStudentSkillPicture(adam, skill, 'pictures/ancienne.jpg');
  await fx.database.restoreStudentSkillPicture(lea, skill, 'pictures/ancienne.jpg');
  const stored = await dataOf(skill);
  expect(stored[adam]).toBe(`{"comment":"Bien","obtainingMonth":"Mars","valid":true,"picture":"pictures/ancienne.jpg","skillId":"${skill}"}`);
  expect(JSON.parse(stored[lea]).picture).toBe('pictures/nouvelle.jpg');
});

describe('moving a skill', () => {
  test('changes its place in the classroom, in every pupil, and in a pupil created afterwards', async () => {
    const c = await classroom(gridModel(1, 2, 3), ['Adam', 'Léa']);
    const [adam, lea] = c.pupils;
    // Léa's own skill under the same main skill stays where it is among hers.
    const mainId = String((await fx.select('SELECT parent FROM classroom_skill WHERE id = ?1', [c.skills[0]]))[0].parent);
    await fx.database.addSkillToStudent(lea, mainId, 'À elle');

    expect(await fx.database.moveClassroomSkill(c.skills[2], -1)).toBe(true);
    const moved = ['D0M0S0', 'D0M0S2', 'D0M0S1', 'D0M1S0', 'D0M1S1', 'D0M1S2'];
    expect(skillTitles(await fx.database.getClassroomSkillsTree(c.id))).toEqual(moved);
    expect(skillTitles(await fx.database.getStudentSkillsTree(adam))).toEqual(moved);
    expect(skillTitles(await fx.database.getStudentSkillsTree(lea))).toEqual(['D0M0S0', 'D0M0S2', 'D0M0S1', 'À elle', ...moved.slice(3)]);

    expect(await fx.database.moveClassroomSkill(c.skills[0], 1)).toBe(true);
    const twice = ['D0M0S2', 'D0M0S0', 'D0M0S1', 'D0M1S0', 'D0M1S1', 'D0M1S2'];
    const hugo = await fx.database.createStudent(c.id, 'Hugo');
    expect(skillTitles(await fx.database.getStudentSkillsTree(hugo))).toEqual(twice);
    expect(skillTitles(await fx.database.getStudentSkillsTree(adam))).toEqual(twice);
    // Positions stay distinct across the table.
    const [{ n, d }] = await fx.select('SELECT COUNT(*) AS n, COUNT(DISTINCT position) AS d FROM student_skill');
    expect(d).toBe(n);
  });

  test.each([
    { name: 'the first one up', index: 0, step: -1 as const },
    { name: 'the last one down', index: 2, step: 1 as const },
  ])('$name changes nothing', async ({ index, step }) => {
    const c = await classroom();
    const before = await fx.select('SELECT * FROM student_skill ORDER BY position');
    expect(await fx.database.moveClassroomSkill(c.skills[index], step)).toBe(false);
    expect(await fx.select('SELECT * FROM student_skill ORDER BY position')).toEqual(before);
  });

  test('a failure leaves the classroom and every pupil as they were', async () => {
    const c = await classroom();
    const classroomBefore = await fx.select('SELECT * FROM classroom_skill ORDER BY rowid');
    const pupilsBefore = await fx.select('SELECT * FROM student_skill ORDER BY position');
    await refuse(fx, 'UPDATE', 'student_skill');
    await expect(fx.database.moveClassroomSkill(c.skills[1], 1)).rejects.toMatch('refusé');
    expect(await fx.select('SELECT * FROM classroom_skill ORDER BY rowid')).toEqual(classroomBefore);
    expect(await fx.select('SELECT * FROM student_skill ORDER BY position')).toEqual(pupilsBefore);
  });
});

test('a deletion counts the classroom skills below the node and the pupils with something recorded there', async () => {
  const c = await classroom(gridModel(2, 2, 3), ['Adam', 'Léa', 'Zoé']);
  const [adam, lea, zoe] = c.pupils;
  const nodes = Object.fromEntries((await fx.select('SELECT id, title FROM classroom_skill')).map((r) => [r.title, String(r.id)]));
  // Adam: a month only, in D0M0; Léa: a validated skill in D0M1; Zoé: a skill of her own under D0M0, with a comment.
  await fx.database.updateStudentSkillOptions(adam, nodes.D0M0S1, { comment: '', obtainingMonth: 'Mars', valid: false, picture: '' });
  await fx.database.updateStudentSkillOptions(lea, nodes.D0M1S0, { comment: '', obtainingMonth: 'Mai', valid: true, picture: '' });
  const own = await fx.database.addSkillToStudent(zoe, nodes.D0M0, 'À elle');
  await fx.database.updateStudentSkillOptions(zoe, own, { comment: 'Seule', obtainingMonth: '', valid: false, picture: '' });

  const cases = [
    { node: 'D0', counts: { skills: 6, pupils: 3 } },
    { node: 'D0M0', counts: { skills: 3, pupils: 2 } },
    { node: 'D0M1', counts: { skills: 3, pupils: 1 } },
    { node: 'D0M1S0', counts: { skills: 1, pupils: 1 } },
    { node: 'D1', counts: { skills: 6, pupils: 0 } },
  ];
  for (const { node, counts } of cases) expect(await fx.database.countSkillDeletion(nodes[node]), node).toEqual(counts);
});
