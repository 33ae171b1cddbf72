// Classroom and classroom-skill operations, against the real bridge.
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { AppError } from '@ui/data/AppError';
import type { SkillNode } from '@ui/data/types';
import { type DatabaseFixture, openDatabaseFixture, refuse } from './databaseFixture';
import { expectShown, gridModel, shownMessages } from './support';

const DEFAULT_RESULT_JSON = '{"comment":"","obtainingMonth":"","valid":false,"picture":""}';

let fx: DatabaseFixture;
beforeAll(async () => {
  fx = await openDatabaseFixture();
});
afterAll(() => fx.close());
afterEach(() => fx.reset());

/** A classroom of 2 domains x 2 main skills x 2 skills and its pupils. */
async function classroomWithPupils(names: string[], name = 'Moyens') {
  const classroom = await fx.database.createClassroom(name, 2024, gridModel(2, 2, 2));
  const pupils: string[] = [];
  for (const pupil of names) pupils.push(await fx.database.createStudent(classroom, pupil));
  const tree = await fx.database.getClassroomSkillsTree(classroom);
  return { classroom, pupils, tree };
}

const countRows = async (table: string) => (await fx.select(`SELECT COUNT(*) AS n FROM ${table}`))[0].n;

/** A pupil's nodes as [id, title] in display order, levels flattened. */
async function pupilNodes(pupil: string) {
  const flatten = (nodes: SkillNode[]): [string, string][] =>
    nodes.flatMap((n) => [[n.id, n.title] as [string, string], ...flatten(n.skills ?? [])]);
  return flatten(await fx.database.getStudentSkillsTree(pupil));
}

describe('reading classrooms', () => {
  test('archived classrooms are left out of the list and of the default choice', async () => {
    const first = await fx.database.createClassroom('Petits', 2023, gridModel(1, 1, 1));
    const second = await fx.database.createClassroom('Grands', 2024, gridModel(1, 1, 1));
    expect(await fx.database.getDefaultClassroom()).toBe(first);

    expect(await fx.database.setClassroomArchiveState(first, true)).toBe(true);
    expect((await fx.database.getClassrooms()).map((c) => c.id)).toEqual([second]);
    expect(await fx.database.getClassrooms(true)).toEqual([{ id: first, name: 'Petits', startYear: 2023, archived: 1 }]);
    expect(await fx.database.getDefaultClassroom()).toBe(second);

    await fx.database.setClassroomArchiveState(second, true);
    const failure = await fx.database.getDefaultClassroom().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).not.toBeInstanceOf(AppError);
    expect((failure as Error).message).toBe('Aucune classe trouvée.');

    await fx.database.setClassroomArchiveState(first, false);
    expect(await fx.database.getDefaultClassroom()).toBe(first);
    expect(shownMessages(fx.cmd)).not.toContain('Aucune classe trouvée.');
  });

  test('a classroom reads back as stored, renamed', async () => {
    const id = await fx.database.createClassroom('Petits', 2023, gridModel(1, 1, 1));
    expect(await fx.database.renameClassroom(id, "Petits de l'école")).toBe(true);
    expect(await fx.database.getClassroom(id)).toEqual({ id, name: "Petits de l'école", startYear: 2023, archived: 0 });
  });

  test('a model with a title and no domains gives a classroom without skills, whose tree cannot be read', async () => {
    const id = await fx.database.createClassroom('Vide', 2024, { title: 'ignore', skills: [] });
    expect(await fx.database.getClassroom(id)).toMatchObject({ name: 'Vide' });
    const message = "Impossible d'obtenir les compétences de la classe " + id;
    await expect(fx.database.getClassroomSkillsTree(id)).rejects.toThrow(message);
    await expectShown(fx.cmd, message);
  });

  test('a model without title nor domains is refused, and the classroom row stays', async () => {
    await expect(fx.database.createClassroom('Sans', 2024, { title: '', skills: [] })).rejects.toThrow(
      'Modèle sans compétences ',
    );
    await expectShown(fx.cmd, 'Modèle sans compétences ');
    expect(await fx.select('SELECT name FROM classroom')).toEqual([{ name: 'Sans' }]);
  });

  test.each([
    ['getClassroom', "La classe avec l'identifiant nowhere n'existe pas."],
    ['getClassroomSkill', "Impossibl d'obtenir la compétence nowhere"],
    ['getClassroomIdFromSkillId', "Aucune classe possédant le skill nowhere n'a été trouvé."],
    ['addSkillToClassroom', 'Impossible de trouver la compétence nowhere'],
    ['deleteSkillToClassroomAndStudents', "La classe appartenant à la compétence nowhere n'a pas été trouvée."],
  ] as const)('%s of an unknown id fails with its message, logged at its place and shown', async (operation, message) => {
    const run = fx.database[operation].bind(fx.database) as (id: string, title: string) => Promise<unknown>;
    const failure = await run('nowhere', 'Titre').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(AppError);
    expect((failure as Error).message).toBe(message);
    const target = await expectShown(fx.cmd, message);
    expect(target).toMatch(new RegExp(`^webview::.*${operation}@.*Database\\.ts:\\d+:\\d+$`));
  });

  test('deleting an unknown node completes with false after showing why', async () => {
    expect(await fx.database.deleteClassroomSkill('nowhere')).toBe(false);
    await expectShown(fx.cmd, "Impossibl d'obtenir la compétence nowhere");
  });
});

describe('editing the tree', () => {
  test('a new skill reaches every pupil under the same id, last among its siblings', async () => {
    const { classroom, pupils, tree } = await classroomWithPupils(['Léa', 'Hugo', 'Inès']);
    const mainSkill = tree[0].skills![1];
    const id = await fx.database.addSkillToClassroomAndStudents(mainSkill.id, 'Je grimpe.');

    expect(await fx.select('SELECT * FROM classroom_skill WHERE id = ?1', [id])).toEqual([
      { id, classroom, parent: mainSkill.id, title: 'Je grimpe.', depth: 2, options: null },
    ]);
    const copies = await fx.select('SELECT student, parent, title, depth, data FROM student_skill WHERE id = ?1', [id]);
    expect(copies.map((c) => c.student).sort()).toEqual([...pupils].sort());
    for (const copy of copies) {
      expect(copy).toMatchObject({ parent: mainSkill.id, title: 'Je grimpe.', depth: 2, data: DEFAULT_RESULT_JSON });
    }
    for (const pupil of pupils) {
      const [domain] = await fx.database.getStudentSkillsTree(pupil);
      expect(domain.skills![1].skills!.map((s) => s.title)).toEqual(['D0M1S0', 'D0M1S1', 'Je grimpe.']);
    }
    expect((await fx.database.getClassroomSkillsTree(classroom))[0].skills![1].skills!.map((s) => s.title)).toEqual([
      'D0M1S0',
      'D0M1S1',
      'Je grimpe.',
    ]);
  });

  test('a new main skill has no result; a result given with a new skill is stored in every copy', async () => {
    const { pupils, tree } = await classroomWithPupils(['Léa', 'Hugo']);
    const mainId = await fx.database.addSkillToClassroomAndStudents(tree[1].id, 'Nager');
    expect(await fx.select('SELECT data FROM student_skill WHERE id = ?1', [mainId])).toEqual([{ data: null }, { data: null }]);

    const result = { skillId: '', comment: '', obtainingMonth: 'Mars', valid: true, picture: '' };
    const skillId = await fx.database.addSkillToClassroomAndStudents(mainId, 'Je flotte.', result);
    const data = await fx.select('SELECT data FROM student_skill WHERE id = ?1', [skillId]);
    expect(data).toEqual(pupils.map(() => ({ data: JSON.stringify(result) })));
    expect((await fx.database.getStudents((await fx.database.getClassrooms())[0].id)).map((s) => s.valid)).toEqual([1, 1]);
  });

  test('a node under a skill is refused and nothing is inserted', async () => {
    const { tree } = await classroomWithPupils(['Léa']);
    const skill = tree[0].skills![0].skills![0];
    const before = [await countRows('classroom_skill'), await countRows('student_skill')];
    const message = 'Impossible de créer des compétences de profondeur 4';
    await expect(fx.database.addSkillToClassroomAndStudents(skill.id, 'Trop bas')).rejects.toThrow(message);
    await expectShown(fx.cmd, message);
    expect([await countRows('classroom_skill'), await countRows('student_skill')]).toEqual(before);
  });

  test('renaming reaches every pupil; a colour change stays in the classroom row', async () => {
    const { classroom, pupils, tree } = await classroomWithPupils(['Léa', 'Hugo']);
    const domain = tree[0];
    expect(await fx.database.updateClassroomAndStudentsSkillTitle(domain.id, 'Langage')).toBe(true);
    expect(await fx.database.updateClassroomSkillOptions(domain.id, { color: '#21BA45', icon: 'fa-solid fa-book' })).toBe(true);

    const [classroomDomain] = await fx.database.getClassroomSkillsTree(classroom);
    expect([classroomDomain.title, classroomDomain.color, classroomDomain.icon]).toEqual(['Langage', '#21BA45', 'fa-solid fa-book']);
    expect(await fx.select('SELECT options FROM classroom_skill WHERE id = ?1', [domain.id])).toEqual([
      { options: '{"color":"#21BA45","icon":"fa-solid fa-book"}' },
    ]);
    for (const pupil of pupils) {
      const [pupilDomain] = await fx.database.getStudentSkillsTree(pupil);
      expect([pupilDomain.title, pupilDomain.color, pupilDomain.icon]).toEqual(['Langage', '#000000', 'fa-solid fa-0']);
    }
  });

  test("deleting a main skill removes it and its skills from the classroom and every pupil, pupil-only skills too", async () => {
    const { classroom, pupils, tree } = await classroomWithPupils(['Léa', 'Hugo', 'Inès']);
    const other = await classroomWithPupils(['Zoé'], 'Autre');
    const otherRows = [await pupilNodes(other.pupils[0]), await fx.select('SELECT * FROM classroom_skill WHERE classroom = ?1 ORDER BY rowid', [other.classroom])];
    const mainSkill = tree[1].skills![0];
    const own = await fx.database.addSkillToStudent(pupils[1], mainSkill.id, 'Je dessine seul.');
    const gone = [mainSkill.id, ...mainSkill.skills!.map((s) => s.id), own];
    const kept = await pupilNodes(pupils[0]);

    expect(await fx.database.deleteSkillToClassroomAndStudents(mainSkill.id)).toBe(mainSkill.id);

    const classroomIds = (await fx.select('SELECT id FROM classroom_skill WHERE classroom = ?1', [classroom])).map((r) => r.id);
    expect(classroomIds).toHaveLength(14 - 3);
    for (const id of gone) expect(classroomIds).not.toContain(id);
    for (const pupil of pupils) {
      expect(await pupilNodes(pupil)).toEqual(kept.filter(([id]) => !gone.includes(id)));
    }
    expect(await fx.select('SELECT * FROM student_skill WHERE id = ?1', [own])).toEqual([]);
    expect([await pupilNodes(other.pupils[0]), await fx.select('SELECT * FROM classroom_skill WHERE classroom = ?1 ORDER BY rowid', [other.classroom])]).toEqual(otherRows);
  });

  test('deleting a domain removes its whole subtree from the classroom and every pupil', async () => {
    const { classroom, pupils, tree } = await classroomWithPupils(['Léa', 'Hugo']);
    const domain = tree[1];
    const gone = [domain.id, ...domain.skills!.flatMap((m) => [m.id, ...m.skills!.map((s) => s.id)])];
    expect(await fx.database.deleteSkillToClassroomAndStudents(domain.id)).toBe(domain.id);
    const left = await fx.select('SELECT id FROM classroom_skill WHERE classroom = ?1', [classroom]);
    expect(left.map((r) => r.id).sort()).toEqual(
      [tree[0].id, ...tree[0].skills!.flatMap((m) => [m.id, ...m.skills!.map((s) => s.id)])].sort(),
    );
    for (const pupil of pupils) {
      const ids = (await pupilNodes(pupil)).map(([id]) => id);
      expect(ids).toHaveLength(7);
      for (const id of gone) expect(ids).not.toContain(id);
    }
  });

  test('a pupil without the copy is skipped after "Not found"', async () => {
    const { pupils, tree } = await classroomWithPupils(['Léa', 'Hugo']);
    const skill = tree[0].skills![0].skills![0];
    expect(await fx.database.deleteSkillFromStudent(pupils[0], skill.id)).toBe(true);
    expect(await fx.database.deleteSkillToClassroomAndStudents(skill.id)).toBe(skill.id);
    await expectShown(fx.cmd, 'Not found');
    expect(await fx.select('SELECT * FROM student_skill WHERE id = ?1', [skill.id])).toEqual([]);
  });
});

describe('deleting a classroom', () => {
  test('removes its row, its skills, its pupils and their rows, and leaves picture files and other classrooms', async () => {
    const { classroom, pupils, tree } = await classroomWithPupils(['Léa', 'Hugo']);
    const other = await classroomWithPupils(['Zoé'], 'Autre');
    const before = {
      classroom: await fx.select('SELECT * FROM classroom WHERE id = ?1', [other.classroom]),
      skills: await fx.select('SELECT * FROM classroom_skill WHERE classroom = ?1 ORDER BY rowid', [other.classroom]),
      pupils: await fx.select('SELECT * FROM student ORDER BY rowid'),
      rows: await fx.select('SELECT * FROM student_skill WHERE student = ?1 ORDER BY position', [other.pupils[0]]),
    };
    mkdirSync(join(fx.cmd.home, 'pictures'), { recursive: true });
    const picture = join(fx.cmd.home, 'pictures', 'a.jpg');
    writeFileSync(picture, 'jpeg');
    await fx.database.updateStudentSkillOptions(pupils[0], tree[0].skills![0].skills![0].id, {
      comment: '',
      obtainingMonth: '',
      valid: true,
      picture: 'pictures/a.jpg',
    });

    expect(await fx.database.deleteClassroom(classroom)).toBe(true);

    expect(await fx.select('SELECT * FROM classroom')).toEqual(before.classroom);
    expect(await fx.select('SELECT * FROM classroom_skill ORDER BY rowid')).toEqual(before.skills);
    expect(await fx.select('SELECT * FROM student ORDER BY rowid')).toEqual(before.pupils.filter((p) => p.classroom === other.classroom));
    expect(await fx.select('SELECT * FROM student_skill ORDER BY position')).toEqual(before.rows);
    expect(existsSync(picture)).toBe(true);
  });
});

describe('failures on the way', () => {
  test('a node that cannot be inserted fails with "Impossible de créer la compétence"', async () => {
    const { tree } = await classroomWithPupils([]);
    await refuse(fx, 'INSERT', 'classroom_skill');
    await expect(fx.database.addSkillToClassroom(tree[0].id, 'X')).rejects.toThrow('Impossible de créer la compétence');
    await expectShown(fx.cmd, 'Impossible de créer la compétence');
  });

  test('a parent that cannot be read fails with "Le skill parent … n\'existe pas."', async () => {
    const { tree } = await classroomWithPupils([]);
    await fx.execute('ALTER TABLE classroom_skill RENAME TO classroom_skill_away');
    try {
      const message = 'Le skill parent ' + tree[0].id + " n'existe pas.";
      await expect(fx.database.addSkillToClassroom(tree[0].id, 'X')).rejects.toThrow(message);
      await expectShown(fx.cmd, message);
    } finally {
      await fx.execute('ALTER TABLE classroom_skill_away RENAME TO classroom_skill');
    }
  });

  test('a node that cannot be deleted fails with "L\'identifiant n\'existe pas" and the pupils keep it', async () => {
    const { pupils, tree } = await classroomWithPupils(['Léa']);
    await refuse(fx, 'DELETE', 'classroom_skill');
    await expect(fx.database.deleteSkillToClassroomAndStudents(tree[0].id)).rejects.toThrow("L'identifiant n'existe pas");
    await expectShown(fx.cmd, "L'identifiant n'existe pas");
    expect((await fx.database.getStudentSkillsTree(pupils[0]))[0].id).toBe(tree[0].id);
  });

  test('a new skill that one pupil cannot take fails the operation while the others get it', async () => {
    const { pupils, tree } = await classroomWithPupils(['Léa', 'Hugo', 'Inès']);
    await fx.execute(
      `CREATE TRIGGER refuse_hugo BEFORE INSERT ON student_skill WHEN NEW.student = '${pupils[1]}' BEGIN SELECT RAISE(ABORT, 'refusé'); END`,
    );
    await expect(fx.database.addSkillToClassroomAndStudents(tree[0].skills![0].id, 'Je lis.')).rejects.toThrow(
      'Impossible de créer la compétence',
    );
    await vi.waitFor(async () => {
      const copies = await fx.select("SELECT student FROM student_skill WHERE title = 'Je lis.'");
      expect(copies.map((c) => c.student).sort()).toEqual([pupils[0], pupils[2]].sort());
    });
  });

  test('clean empties the data tables and stops at the first table it cannot empty', async () => {
    await classroomWithPupils(['Léa']);
    await refuse(fx, 'DELETE', 'student');
    await expect(fx.database.clean()).rejects.toThrow('Erreur au nettoyage de student');
    await expectShown(fx.cmd, 'Erreur au nettoyage de student');
    expect([await countRows('student_skill'), await countRows('student'), await countRows('classroom')]).toEqual([0, 1, 1]);
    await fx.execute('DROP TRIGGER refuse_DELETE_student');
    await fx.database.clean();
    for (const table of ['student_skill', 'student', 'classroom_skill', 'classroom']) expect(await countRows(table)).toBe(0);
    expect(await fx.select('SELECT * FROM settings')).toEqual([{ id: 'version', value: '3' }]);
  });
});
