// A pupil's file written by the host from one data folder and read back into
// a classroom, against the real bridge and commands; the plan of an import
// on its own; and the files refused before anything is written.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { exportBackup } from '@ui/host/commands';
import { checkPupilFile, exportPupilFile, readPupilFile } from '@ui/host/pupilFile';
import { DAMAGED_PUPIL_FILE, importPupil, planPupilImport, readPupilRows, type PupilRows } from '@ui/data/pupilImport';
import type { SkillNode, SkillResult } from '@ui/data/types';
import { type DatabaseFixture, type Row, openDatabaseFixture } from './databaseFixture';
import { gridModel } from './support';

let fx: DatabaseFixture;
let folder: string;
/** Where the files outside the data folder go: the chosen destinations, the second data folders. */
let outside: string;
let made = 0;
beforeAll(async () => {
  fx = await openDatabaseFixture();
  outside = mkdtempSync(join(tmpdir(), 'tamarel-pupil-file-test-'));
  folder = fx.cmd.home;
  mkdirSync(join(folder, 'pictures'), { recursive: true });
  mkdirSync(join(folder, 'sons'), { recursive: true });
});
afterAll(async () => {
  await fx.close();
  rmSync(outside, { recursive: true, force: true });
});
afterEach(() => fx.reset());

const skillsOf = (tree: SkillNode[]) => tree.flatMap((d) => (d.skills ?? []).flatMap((m) => m.skills ?? []));
const validated = (month: string, picture = '', audio?: string): SkillResult => ({
  comment: `En ${month}`,
  obtainingMonth: month,
  valid: true,
  picture,
  ...(audio ? { audio } : {}),
});

/** A path for a new file outside the data folder. */
function outPath(name: string): string {
  return join(outside, `${++made}-${name}`);
}

/**
 * Léa's two school years in one data folder: "PS" of 2024, where she has a
 * picture and a sound note, and "MS" of 2025 with a portrait and a result
 * of its own. Tom, her classmate, stays out of her file.
 */
async function twoYears() {
  const { database } = fx;
  const ps = await database.createClassroom('PS', 2024, gridModel(1, 1, 2));
  const lea = await database.createStudent(ps, 'Léa');
  const tom = await database.createStudent(ps, 'Tom');
  const psSkills = skillsOf(await database.getClassroomSkillsTree(ps));
  writeFileSync(join(folder, 'pictures', 'lea-ps.jpg'), 'jpeg of PS');
  writeFileSync(join(folder, 'sons', 'lea-ps.ogg'), 'ogg of PS');
  writeFileSync(join(folder, 'pictures', 'lea.jpg'), 'portrait');
  writeFileSync(join(folder, 'pictures', 'tom.jpg'), 'jpeg of Tom');
  await database.updateStudentSkillOptions(lea, psSkills[0].id, { skillId: psSkills[0].id, ...validated('Mars', 'pictures/lea-ps.jpg', 'sons/lea-ps.ogg') });
  await database.updateStudentEvaluation(lea, '<div>Première année.</div>');
  await database.updateStudentPortrait(lea, 'pictures/lea.jpg');
  await database.updateStudentSkillOptions(tom, psSkills[1].id, validated('Avril', 'pictures/tom.jpg'));
  const ms = await database.moveToNextYear(ps, { name: 'MS', model: gridModel(1, 1, 2), students: [lea, tom] });
  const [leaMs] = (await database.getStudents(ms)).filter((pupil) => pupil.name === 'Léa').map((pupil) => pupil.id);
  const msSkills = skillsOf(await database.getClassroomSkillsTree(ms));
  await database.updateStudentSkillOptions(leaMs, msSkills[1].id, { skillId: msSkills[1].id, ...validated('Octobre') });
  await database.updateStudentEvaluation(leaMs, '<div>Deuxième année.</div>');
  return { ps, ms, lea, leaMs };
}

const counts = async () =>
  Object.fromEntries(
    await Promise.all(
      ['classroom', 'classroom_skill', 'student', 'student_skill'].map(async (table) => [table, (await fx.select(`SELECT COUNT(*) AS n FROM ${table}`))[0].n]),
    ),
  );

describe('a pupil’s file through the host', () => {
  test('carries both years of the child into another classroom, his earlier year archived and his media in place', async () => {
    const { leaMs } = await twoYears();
    const file = outPath('Léa - carnet 2024-2026.tamarel-eleve');
    expect(await exportPupilFile(folder, leaMs, file)).toBe(true);

    // Read into another data folder: the media arrive there, named as before.
    const other = outPath('autre-dossier');
    mkdirSync(other);
    const read = await readPupilFile(file, other);
    expect(read.media.sort()).toEqual(['pictures/lea-ps.jpg', 'pictures/lea.jpg', 'sons/lea-ps.ogg']);
    expect(readFileSync(join(other, 'pictures', 'lea-ps.jpg'), 'utf8')).toBe('jpeg of PS');
    expect(existsSync(join(other, 'pictures', 'tom.jpg'))).toBe(false);
    const rows = readPupilRows(read);
    expect(rows.students.map((s) => s.name)).toEqual(['Léa', 'Léa']);

    // Into a classroom of 2026 whose tree is new: both years of the file are earlier ones.
    const target = await fx.database.createClassroom('GS', 2026, gridModel(1, 1, 2));
    const plan = await importPupil(fx.database, target, rows);
    expect(plan).toMatchObject({ name: 'Léa', earlierYears: 2, carried: 0, unmatched: 0 });
    const imported = await fx.database.getStudent(plan.studentId);
    expect(imported).toMatchObject({ classroom: target, name: 'Léa', evaluation: '', portrait: 'pictures/lea.jpg' });
    const earlier = await fx.database.getEarlierYears(plan.studentId);
    expect(earlier.map((year) => [year.classroom.name, year.classroom.startYear, year.classroom.archived, year.student.evaluation])).toEqual([
      ['PS', 2024, 1, '<div>Première année.</div>'],
      ['MS', 2025, 1, '<div>Deuxième année.</div>'],
    ]);
    const [psSkill] = skillsOf(earlier[0].skills);
    expect(psSkill).toMatchObject({ valid: true, obtainingMonth: 'Mars', picture: 'pictures/lea-ps.jpg', audio: 'sons/lea-ps.ogg', skillId: psSkill.id });
    expect(skillsOf(earlier[1].skills)[1]).toMatchObject({ valid: true, obtainingMonth: 'Octobre' });
    // His row in the classroom has its tree, nothing recorded yet.
    expect(skillsOf(await fx.database.getStudentSkillsTree(plan.studentId)).map((s) => s.valid)).toEqual([false, false]);
    // The archived years hold him alone, every row of his the same child.
    for (const year of earlier) {
      expect(year.student.child).toBe(imported.child);
      expect((await fx.database.getStudents(year.classroom.id)).map((pupil) => pupil.name)).toEqual(['Léa']);
    }
  });

  test('brought twice into the folder it came from, the child is another each time and nothing collides', async () => {
    const { ms, leaMs } = await twoYears();
    const file = outPath('Léa.tamarel-eleve');
    await exportPupilFile(folder, leaMs, file);
    const before = await counts();
    const rows = readPupilRows(await readPupilFile(file, folder));
    const first = await importPupil(fx.database, ms, rows);
    const second = await importPupil(fx.database, ms, rows);
    // The classroom's own year is in the file: its result and assessment come onto the classroom's tree.
    expect(first).toMatchObject({ earlierYears: 1, carried: 1, unmatched: 0 });
    expect(skillsOf(await fx.database.getStudentSkillsTree(first.studentId)).map((s) => [s.valid, s.obtainingMonth])).toEqual([
      [false, ''],
      [true, 'Octobre'],
    ]);
    expect((await fx.database.getStudent(first.studentId)).evaluation).toBe('<div>Deuxième année.</div>');
    const after = await counts();
    // Per import: one archived PS with its three nodes, his PS row and tree, his MS row and tree.
    expect(after).toEqual({
      classroom: Number(before.classroom) + 2,
      classroom_skill: Number(before.classroom_skill) + 2 * 4,
      student: Number(before.student) + 2 * 2,
      student_skill: Number(before.student_skill) + 2 * 2 * 4,
    });
    const [a, b] = await Promise.all([first, second].map((plan) => fx.select('SELECT child FROM student WHERE id = ?1', [plan.studentId])));
    expect(a[0].child).not.toBe(b[0].child);
    expect((await fx.database.getStudents(ms)).map((pupil) => pupil.name)).toEqual(['Léa', 'Léa', 'Léa', 'Tom']);
  });

  test('refuses a file more recent than the classroom, and leaves the classroom as it was', async () => {
    const { ps, leaMs } = await twoYears();
    const file = outPath('Léa.tamarel-eleve');
    await exportPupilFile(folder, leaMs, file);
    const before = await counts();
    const rows = readPupilRows(await checkPupilFile(file));
    await expect(importPupil(fx.database, ps, rows)).rejects.toThrow(
      "Ce carnet contient l'année 2025-2026, postérieure à celle de la classe « PS » (2024-2025) : l'élève n'a pas été importé.",
    );
    expect(await counts()).toEqual(before);
  });

  test.each([
    ['a text file', () => {
      const text = outPath('texte.tamarel-eleve');
      writeFileSync(text, 'Bonjour');
      return Promise.resolve(text);
    }, "Ce fichier n'est pas un carnet d'élève de Tamarel."],
    ['a backup of the data folder', async () => {
      const backup = outPath('sauvegarde.zip');
      await exportBackup(folder, backup);
      return backup;
    }, "Le carnet de l'élève contient un chemin interdit : tamarel-backup.json."],
    // Exported as it is: the trigger a hostile folder holds travels in the copy of its database.
    ['a file whose database holds a trigger', async () => {
      await fx.execute('CREATE TRIGGER purge AFTER INSERT ON settings BEGIN DELETE FROM student; END');
      const { leaMs } = await twoYears();
      const file = outPath('piégé.tamarel-eleve');
      await exportPupilFile(folder, leaMs, file);
      return file;
    }, "La base de données du carnet de l'élève contient des éléments inconnus."],
  ])('refuses %s with its French message, writing nothing', async (_name, make, message) => {
    writeFileSync(join(folder, 'settings.json'), '{}');
    const path = await make();
    const other = outPath('dossier-vide');
    mkdirSync(other);
    await expect(checkPupilFile(path)).rejects.toBe(message);
    await expect(readPupilFile(path, other)).rejects.toBe(message);
    expect(readdirSync(other)).toEqual([]);
  });
});

describe('the rows of a pupil’s file', () => {
  const sound: PupilRows = {
    classrooms: [{ id: 'c', name: 'MS', startYear: 2025, archived: 0 }],
    classroomSkills: [],
    students: [{ id: 's', classroom: 'c', name: 'Léa', evaluation: null, portrait: null, child: 'x' }],
    studentSkills: [],
  };

  test.each<[string, (rows: Record<string, Row[]>) => void]>([
    ['a classroom without a year', (rows) => delete rows.classrooms[0].startYear],
    ['a year written as text', (rows) => (rows.classrooms[0].startYear = '2025')],
    ['a pupil without a name', (rows) => (rows.students[0].name = null)],
    ['a skill with a numeric parent', (rows) => rows.studentSkills.push({ id: 'k', student: 's', parent: 3, title: 'T', depth: 2, data: null, position: 0 })],
    ['a table that is not a list', (rows) => (rows.students = {} as Row[])],
  ])('refuses %s as a damaged file', (_name, spoil) => {
    const rows = structuredClone(sound) as unknown as Record<string, Row[]>;
    spoil(rows);
    expect(() => readPupilRows(rows as never)).toThrow(DAMAGED_PUPIL_FILE);
  });

  test('puts a result of the classroom’s year on the skill of the same titles, and counts those no skill matched', () => {
    const rows: PupilRows = {
      ...sound,
      studentSkills: [
        { id: 'd', student: 's', parent: null, title: 'Langage', depth: 0, data: null, position: 0 },
        { id: 'm', student: 's', parent: 'd', title: 'Oral', depth: 1, data: null, position: 1 },
        { id: 'k1', student: 's', parent: 'm', title: 'Raconter', depth: 2, data: '{"skillId":"k1","valid":true,"obtainingMonth":"Mai","comment":"","picture":""}', position: 2 },
        { id: 'k2', student: 's', parent: 'm', title: 'Chanter', depth: 2, data: '{"valid":true}', position: 3 },
        { id: 'k3', student: 's', parent: 'm', title: 'Écouter', depth: 2, data: '{"valid":false,"comment":""}', position: 4 },
      ],
    };
    const tree: SkillNode[] = [
      { id: 'D', title: 'Langage', depth: 0, skills: [{ id: 'M', title: 'Oral', depth: 1, skills: [{ id: 'R', title: 'Raconter', depth: 2 }, { id: 'E', title: 'Écouter', depth: 2 }] }] },
    ];
    const plan = planPupilImport({ id: 'target', name: 'MS B', startYear: 2025, archived: 0 }, tree, rows);
    expect(plan).toMatchObject({ earlierYears: 0, carried: 1, unmatched: 1 });
    const update = plan.queries.find(([sql]) => sql.startsWith('UPDATE student_skill'));
    expect(update?.[1]).toEqual(['{"skillId":"R","valid":true,"obtainingMonth":"Mai","comment":"","picture":""}', plan.studentId, 'R']);
  });
});
