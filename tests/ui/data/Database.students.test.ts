// Pupil and pupil-skill operations, against the real bridge.
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { AppError } from '@ui/data/AppError';
import type { SkillNode, SkillResult } from '@ui/data/types';
import { type DatabaseFixture, openDatabaseFixture, refuse } from './databaseFixture';
import { expectShown, gridModel, shownMessages } from './support';

const DEFAULT_RESULT_JSON = '{"comment":"","obtainingMonth":"","valid":false,"picture":""}';

let fx: DatabaseFixture;
beforeAll(async () => {
  fx = await openDatabaseFixture();
});
afterAll(() => fx.close());
afterEach(() => fx.reset());

/** The skill nodes (depth 2) of a tree, in order. */
const skillsOf = (tree: SkillNode[]) => tree.flatMap((d) => (d.skills ?? []).flatMap((m) => m.skills ?? []));

const validated = (month: string): SkillResult => ({ comment: 'Bravo', obtainingMonth: month, valid: true, picture: '' });

describe('creating pupils', () => {
  test('a pupil of a 12-row classroom gets a copy of every row under the same ids, skills with the default result', async () => {
    const classroom = await fx.database.createClassroom('Moyens', 2024, gridModel(3, 1, 2));
    const classroomRows = await fx.select('SELECT * FROM classroom_skill ORDER BY rowid');
    expect(classroomRows).toHaveLength(12);

    const pupil = await fx.database.createStudent(classroom, 'Léa');
    expect(await fx.select('SELECT * FROM student')).toEqual([{ id: pupil, classroom, name: 'Léa', evaluation: '', portrait: null, child: pupil, synthesis: null }]);
    const rows = await fx.select('SELECT * FROM student_skill ORDER BY position');
    expect(rows).toEqual(
      classroomRows.map((row, k) => ({
        id: row.id,
        student: pupil,
        parent: row.parent,
        title: row.title,
        depth: row.depth,
        data: row.depth === 2 ? DEFAULT_RESULT_JSON : row.options,
        position: k,
      })),
    );
  });

  test('a pupil of a classroom without skills, or created without a copy, has no rows', async () => {
    const empty = await fx.database.createClassroom('Vide', 2024, { title: 'ignore', skills: [] });
    const full = await fx.database.createClassroom('Plein', 2024, gridModel(1, 1, 1));
    const first = await fx.database.createStudent(empty, 'Léa');
    const second = await fx.database.createStudent(full, 'Hugo', false);
    expect((await fx.select('SELECT id FROM student ORDER BY rowid')).map((r) => r.id)).toEqual([first, second]);
    expect(await fx.select('SELECT * FROM student_skill')).toEqual([]);
    const message = "Aucune compétence pour l'élève " + second;
    await expect(fx.database.getStudentSkillsTree(second)).rejects.toThrow(message);
    await expectShown(fx.cmd, message);
  });

  test('pupils created at the same time each get consecutive positions, never repeated', async () => {
    const classroom = await fx.database.createClassroom('Grands', 2024, gridModel(2, 2, 2));
    const names = ['Léa', 'Hugo', 'Inès', 'Tom'];
    const pupils = await Promise.all(names.map((name) => fx.database.createStudent(classroom, name)));
    const all = await fx.select('SELECT student, position FROM student_skill ORDER BY position');
    expect(all.map((r) => r.position)).toEqual(Array.from({ length: 4 * 14 }, (_, k) => k));
    for (const pupil of pupils) {
      const positions = all.filter((r) => r.student === pupil).map((r) => r.position as number);
      expect(positions).toHaveLength(14);
      expect(positions[13] - positions[0]).toBe(13);
    }
  });

  test('a copy that fails fails the creation and leaves the pupil row', async () => {
    const classroom = await fx.database.createClassroom('Grands', 2024, gridModel(1, 1, 2));
    await refuse(fx, 'INSERT', 'student_skill', 'plein');
    await expect(fx.database.createStudent(classroom, 'Léa')).rejects.toMatch(/plein/);
    expect(await fx.select('SELECT name FROM student')).toEqual([{ name: 'Léa' }]);
    expect(await fx.select('SELECT * FROM student_skill')).toEqual([]);
  });
});

describe('the pupil list', () => {
  test('is in French order (case and accents aside) and counts validated skills', async () => {
    const classroom = await fx.database.createClassroom('Moyens', 2024, gridModel(2, 1, 2));
    const other = await fx.database.createClassroom('Autre', 2024, gridModel(1, 1, 1));
    const elise = await fx.database.createStudent(classroom, 'Élise');
    const adam = await fx.database.createStudent(classroom, 'adam');
    const zoe = await fx.database.createStudent(classroom, 'Zoé');
    await fx.database.createStudent(other, 'Bob');

    const skills = skillsOf(await fx.database.getStudentSkillsTree(adam));
    for (const skill of skills) await fx.database.updateStudentSkillOptions(adam, skill.id, validated('Octobre'));
    // Cancelled: the result stays but is no longer valid.
    await fx.database.updateStudentSkillOptions(adam, skills[2].id, { ...validated('Octobre'), valid: false });
    await fx.database.updateStudentSkillOptions(zoe, skills[0].id, { skillId: skills[0].id, ...validated('Mars') });

    expect(await fx.database.getStudents(classroom)).toEqual([
      { id: adam, name: 'adam', valid: 3 },
      { id: elise, name: 'Élise', valid: 0 },
      { id: zoe, name: 'Zoé', valid: 1 },
    ]);
    expect(await fx.database.getStudents(null)).toEqual([]);
  });
});

describe('a pupil and its tree', () => {
  async function pupilIn(names: string[]) {
    const classroom = await fx.database.createClassroom('Moyens', 2024, gridModel(2, 2, 2));
    const pupils: string[] = [];
    for (const name of names) pupils.push(await fx.database.createStudent(classroom, name));
    return { classroom, pupils, tree: await fx.database.getStudentSkillsTree(pupils[0]) };
  }

  test('reads, renames and saves the assessment text and results as compact JSON', async () => {
    const { classroom, pupils, tree } = await pupilIn(['Léa']);
    const [pupil] = pupils;
    expect(await fx.database.renameStudent(pupil, 'Léa M.')).toBe(true);
    expect(await fx.database.updateStudentEvaluation(pupil, '<p>Très bien.</p>')).toBe(true);
    expect(await fx.database.getStudent(pupil)).toEqual({ id: pupil, classroom, name: 'Léa M.', evaluation: '<p>Très bien.</p>', portrait: null, child: pupil, synthesis: null });
    // The portrait is saved alone; removing it (null or an empty value) stores NULL.
    for (const [portrait, stored] of [['pictures/lea.jpg', 'pictures/lea.jpg'], ['', null], ['pictures/b.png', 'pictures/b.png'], [null, null]]) {
      expect(await fx.database.updateStudentPortrait(pupil, portrait)).toBe(true);
      expect(await fx.database.getStudent(pupil)).toMatchObject({ name: 'Léa M.', evaluation: '<p>Très bien.</p>', portrait: stored });
    }

    const skill = skillsOf(tree)[3];
    const result = { skillId: skill.id, comment: 'Il a "réussi" ; 100%', obtainingMonth: 'Février', valid: true, picture: 'pictures/x.png' };
    expect(await fx.database.updateStudentSkillOptions(pupil, skill.id, result)).toBe(true);
    expect(await fx.select('SELECT data FROM student_skill WHERE id = ?1', [skill.id])).toEqual([{ data: JSON.stringify(result) }]);
    expect(JSON.stringify(result)).not.toMatch(/": |, /);
    expect(await fx.database.getStudentSkill(pupil, skill.id)).toStrictEqual({ id: skill.id, title: skill.title, depth: 2, ...result });
    expect(tree[0]).toMatchObject({ depth: 0, color: '#000000', icon: 'fa-solid fa-0' });
  });

  test('writes to a pupil or skill that does not exist complete with true and change nothing', async () => {
    const { pupils } = await pupilIn(['Léa']);
    const before = await fx.select('SELECT * FROM student_skill ORDER BY position');
    expect(await fx.database.renameStudent('nobody', 'X')).toBe(true);
    expect(await fx.database.updateStudentSkillOptions(pupils[0], 'nothing', validated('Mai'))).toBe(true);
    expect(await fx.select('SELECT * FROM student_skill ORDER BY position')).toEqual(before);
  });

  test('a pupil-only skill has a new id and the default result, and no other tree has it', async () => {
    const { classroom, pupils, tree } = await pupilIn(['Léa', 'Hugo']);
    const mainSkill = tree[1].skills![1];
    const id = await fx.database.addSkillToStudent(pupils[0], mainSkill.id, 'Je siffle.');
    expect(await fx.select('SELECT student, parent, depth, data FROM student_skill WHERE id = ?1', [id])).toEqual([
      { student: pupils[0], parent: mainSkill.id, depth: 2, data: DEFAULT_RESULT_JSON },
    ]);
    expect(JSON.stringify(await fx.database.getClassroomSkillsTree(classroom))).not.toContain('Je siffle.');
    expect(JSON.stringify(await fx.database.getStudentSkillsTree(pupils[1]))).not.toContain('Je siffle.');

    // A main skill of its own under a domain carries no result; one given explicitly is kept.
    const main = await fx.database.addSkillToStudent(pupils[0], tree[0].id, 'Mes jeux');
    const given = await fx.database.addSkillToStudent(pupils[0], main, 'Je joue.', undefined, validated('Avril'));
    expect(await fx.select('SELECT id, depth, data FROM student_skill WHERE id IN (?1, ?2) ORDER BY position', [main, given])).toEqual([
      { id: main, depth: 1, data: null },
      { id: given, depth: 2, data: JSON.stringify(validated('Avril')) },
    ]);
  });

  test('a node under a skill is refused; a missing parent shows two messages', async () => {
    const { pupils, tree } = await pupilIn(['Léa']);
    const before = await fx.select('SELECT * FROM student_skill ORDER BY position');
    await expect(fx.database.addSkillToStudent(pupils[0], skillsOf(tree)[0].id, 'Trop bas')).rejects.toThrow(
      'Impossible de créer des compétences de profondeur 4',
    );
    await expectShown(fx.cmd, 'Impossible de créer des compétences de profondeur 4');

    const message = "Le skill parent nowhere n'existe pas dans l'élève " + pupils[0];
    const failure = await fx.database.addSkillToStudent(pupils[0], 'nowhere', 'X').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(AppError);
    expect((failure as Error).message).toBe(message);
    await expectShown(fx.cmd, 'Not found');
    await expectShown(fx.cmd, message);
    const shown = shownMessages(fx.cmd);
    expect(shown.lastIndexOf('Not found')).toBeLessThan(shown.lastIndexOf(message));
    expect(await fx.select('SELECT * FROM student_skill ORDER BY position')).toEqual(before);
  });

  test("deleting a node removes it and the pupil's nodes below it in that pupil only", async () => {
    const { pupils, tree } = await pupilIn(['Léa', 'Hugo']);
    const domain = tree[0];
    const own = await fx.database.addSkillToStudent(pupils[0], domain.skills![0].id, 'Je cours.');
    const otherBefore = await fx.select('SELECT * FROM student_skill WHERE student = ?1 ORDER BY position', [pupils[1]]);

    expect(await fx.database.deleteSkillFromStudent(pupils[0], domain.id)).toBe(true);

    const left = await fx.select('SELECT id FROM student_skill WHERE student = ?1', [pupils[0]]);
    expect(left).toHaveLength(14 - 7);
    const goneIds = [domain.id, own, ...domain.skills!.flatMap((m) => [m.id, ...m.skills!.map((s) => s.id)])];
    for (const { id } of left) expect(goneIds).not.toContain(id);
    expect(await fx.select('SELECT * FROM student_skill WHERE student = ?1 ORDER BY position', [pupils[1]])).toEqual(otherBefore);
  });

  test('deleting a node the pupil does not have completes with false after "Not found"', async () => {
    const { pupils } = await pupilIn(['Léa']);
    expect(await fx.database.deleteSkillFromStudent(pupils[0], 'nowhere')).toBe(false);
    await expectShown(fx.cmd, 'Not found');
  });

  test('deleting a pupil removes its row and all its rows and leaves its pictures', async () => {
    const { pupils } = await pupilIn(['Léa', 'Hugo']);
    mkdirSync(join(fx.cmd.home, 'pictures'), { recursive: true });
    const picture = join(fx.cmd.home, 'pictures', 'b.png');
    writeFileSync(picture, 'png');
    const hugo = await fx.select('SELECT * FROM student_skill WHERE student = ?1 ORDER BY position', [pupils[1]]);
    expect(await fx.database.deleteStudent(pupils[0])).toBe(true);
    expect((await fx.select('SELECT id FROM student')).map((r) => r.id)).toEqual([pupils[1]]);
    expect(await fx.select('SELECT * FROM student_skill ORDER BY position')).toEqual(hugo);
    expect(existsSync(picture)).toBe(true);
  });

  test.each([
    ['getStudent', (id: string) => fx.database.getStudent(id), "L'élève avec l'identifiant nobody n'existe pas."],
    ['getStudentSkill', (id: string) => fx.database.getStudentSkill(id, 'nothing'), 'Not found'],
    ['getStudentSkillsTree', (id: string) => fx.database.getStudentSkillsTree(id), "Aucune compétence pour l'élève nobody"],
  ])('%s of an unknown pupil fails with its message, shown', async (_name, run, message) => {
    const failure = await run('nobody').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(AppError);
    expect((failure as Error).message).toBe(message);
    await expectShown(fx.cmd, message);
  });
});
