import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import type { Database } from '@ui/data/Database';
import { progressByDomainByMonth, studentSkillsByMonth, studentSkillsData } from '@ui/data/statistics';
import type { SkillNode, SkillResult, SkillsModel } from '@ui/data/types';
import { openDatabaseFixture, type DatabaseFixture } from './databaseFixture';

// Domains of 4, 2 + 1 and 2 skills, one domain whose only main skill has
// none, and a second domain titled like the first.
const MODEL: SkillsModel = {
  title: 'Stats',
  skills: [
    {
      title: 'Langage',
      color: '#C40000',
      icon: 'i',
      skills: [{ title: 'Oral', skills: [{ title: 'L1' }, { title: 'L2' }, { title: 'L3' }, { title: 'L4' }] }],
    },
    {
      title: 'Maths',
      color: '#FFD43B',
      icon: 'i',
      skills: [
        { title: 'Nombres', skills: [{ title: 'N1' }, { title: 'N2' }] },
        { title: 'Formes', skills: [{ title: 'F1' }] },
      ],
    },
    {
      title: 'Monde',
      color: '#0FE523',
      icon: 'i',
      skills: [{ title: 'Temps', skills: [{ title: 'T1' }, { title: 'T2' }] }],
    },
    { title: 'Ensemble', color: '#146EBE', icon: 'i', skills: [{ title: 'École', skills: [] }] },
    { title: 'Langage', color: '#000000', icon: 'i', skills: [{ title: 'Écrit', skills: [{ title: 'E1' }] }] },
  ],
};

let fixture: DatabaseFixture;
let database: Database;

beforeAll(async () => {
  fixture = await openDatabaseFixture();
  database = fixture.database;
});

afterAll(() => fixture.close());

afterEach(() => fixture.reset());

function result(valid: boolean, obtainingMonth = ''): SkillResult {
  return { comment: '', obtainingMonth, valid, picture: '' };
}

/** A classroom of the model with the given pupils; finds skills by title. */
async function classroom(...pupils: string[]) {
  const classroomId = await database.createClassroom('Classe', 2024, MODEL);
  const tree = await database.getClassroomSkillsTree(classroomId);
  const ids = new Map<string, string>();
  const walk = (nodes: SkillNode[]) =>
    nodes.forEach((node) => {
      if (!ids.has(node.title)) ids.set(node.title, node.id);
      walk(node.skills ?? []);
    });
  walk(tree);
  const pupilIds: string[] = [];
  for (const name of pupils) pupilIds.push(await database.createStudent(classroomId, name));
  const id = (title: string) => ids.get(title)!;
  const save = (pupil: number, title: string, value: SkillResult | null) =>
    database.updateStudentSkillOptions(pupilIds[pupil], id(title), value);
  return { classroomId, pupilIds, id, save };
}

describe('progressByDomainByMonth', () => {
  test('counts validated pairs by domain title and month; an empty month is its own group', async () => {
    const { classroomId, save } = await classroom('Léa', 'Hugo');
    await save(0, 'L1', result(true, 'Octobre'));
    await save(1, 'L1', result(true, 'Octobre'));
    await save(1, 'E1', result(true, 'Octobre')); // the other "Langage" domain adds up
    await save(0, 'N1', result(true, 'Mars'));
    await save(0, 'N2', result(true));
    await save(1, 'T1', result(false, 'Octobre'));
    await save(1, 'T2', { comment: '', obtainingMonth: 'Octobre' } as SkillResult); // no `valid`

    const rows = await progressByDomainByMonth(classroomId);
    const sorted = rows.map((r) => [r.title, r.month, r.count]).sort((a, b) => String(a).localeCompare(String(b)));
    expect(sorted).toEqual([
      ['Langage', 'Octobre', 3],
      ['Maths', '', 1],
      ['Maths', 'Mars', 1],
    ]);
    expect(rows.find((r) => r.title === 'Maths')?.color).toBe('#FFD43B');
  });

  test("keeps to the classroom's pupils; a pupil-only skill counts for the class and the pupil (1 of 4: 25)", async () => {
    const mine = await classroom('Léa', 'Hugo');
    const other = await classroom('Zoé');
    await other.save(0, 'L1', result(true, 'Octobre'));
    const own = await database.addSkillToStudent(mine.pupilIds[0], mine.id('Nombres'), 'Compter à 10');
    await database.updateStudentSkillOptions(mine.pupilIds[0], own, result(true, 'Mai'));
    // Hugo's row goes, his skill rows stay behind.
    await mine.save(1, 'N1', result(true, 'Mai'));
    await fixture.execute('DELETE FROM student WHERE id = ?1', [mine.pupilIds[1]]);

    expect(await progressByDomainByMonth(mine.classroomId)).toEqual([
      { title: 'Maths', color: '#FFD43B', month: 'Mai', count: 1 },
    ]);
    expect(await studentSkillsData(mine.pupilIds[0])).toContainEqual({ title: 'Maths', percentage: 25 });
  });

  test('a classroom without any validated skill gives no row', async () => {
    const { classroomId } = await classroom('Léa');
    expect(await progressByDomainByMonth(classroomId)).toEqual([]);
  });
});

describe('studentSkillsData', () => {
  test('validated share per domain title: 1 of 5, 1 of 3, none; no row for a domain without skills', async () => {
    const { pupilIds, save } = await classroom('Léa', 'Hugo');
    await save(0, 'L2', result(true, 'Mai'));
    await save(0, 'F1', result(true, 'Mai'));
    await save(0, 'T1', result(false, 'Mai'));
    await save(0, 'T2', null);
    await save(1, 'L1', result(true, 'Mai')); // another pupil's result does not count

    const rows = await studentSkillsData(pupilIds[0]);
    expect(Object.fromEntries(rows.map((r) => [r.title, r.percentage]))).toEqual({
      Langage: 20, // 1 of 4 + 1, both "Langage" domains together
      Maths: 33.33,
      Monde: null,
    });
  });
});

describe('studentSkillsByMonth', () => {
  test('in school-year order, a skill without month first, display order within a month', async () => {
    const { pupilIds, id, save } = await classroom('Léa');
    await save(0, 'L1', result(true, 'Mars'));
    await save(0, 'L3', result(true, 'Septembre'));
    await save(0, 'N2', result(true, 'Août'));
    await save(0, 'N1', result(true, 'Septembre'));
    await save(0, 'F1', result(true));
    await save(0, 'T1', result(false, 'Octobre'));
    const own = await database.addSkillToStudent(pupilIds[0], id('Temps'), 'Les saisons');
    await database.updateStudentSkillOptions(pupilIds[0], own, result(true, 'Janvier'));

    expect(await studentSkillsByMonth(pupilIds[0])).toEqual([
      { title: 'F1', month: '' },
      { title: 'L3', month: 'Septembre' },
      { title: 'N1', month: 'Septembre' },
      { title: 'Les saisons', month: 'Janvier' },
      { title: 'L1', month: 'Mars' },
      { title: 'N2', month: 'Août' },
    ]);
  });
});
