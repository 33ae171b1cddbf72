import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import type { Database } from '@ui/data/Database';
import { getModelFromClassroom, getModelsFromDatabase, importLegacyClassrooms } from '@ui/data/legacyImport';
import type { Settings } from '@ui/data/types';
import { startCmd } from '../support/cmdTransport';
import { openDatabaseFixture, type DatabaseFixture, type Row } from './databaseFixture';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// A legacy tree: two domains, a main skill without skills, one typographic
// apostrophe. `result` gives each skill's legacy result members, or none for
// a classroom's tree.
function legacyTree(prefix: string, result?: (skill: string) => Row) {
  const skill = (id: string, title: string) => ({ uuid: `${prefix}-${id}`, title, ...(result ? result(id) : {}) });
  return {
    skills: [
      {
        uuid: `${prefix}-d0`,
        title: 'Mobiliser le langage',
        color: '#C40000',
        icon: 'fa-solid fa-comment',
        skills: [
          { uuid: `${prefix}-m0`, title: "L'oral", skills: [skill('s0', 'Je parle.'), skill('s1', 'J’écoute.')] },
          { uuid: `${prefix}-m1`, title: 'Nager', skills: [] },
        ],
      },
      {
        uuid: `${prefix}-d1`,
        title: 'Explorer le monde',
        color: '#0FE523',
        icon: 'fa-solid fa-earth-europe',
        skills: [{ uuid: `${prefix}-m2`, title: 'Le temps', skills: [skill('s2', 'Je compte.')] }],
      },
    ],
  };
}

// Legacy members in an order of their own: the import writes its own order.
function pupilResult(pupil: string) {
  return (skill: string): Row =>
    skill === 's1'
      ? { valid: false, picture: '', obtainingMonth: '', comment: '' }
      : { valid: true, picture: `pictures/${pupil}-${skill}.jpg`, comment: `Bravo ${pupil}`, obtainingMonth: 'Octobre' };
}

function legacyClassroom(prefix: string, name: string, pupils: string[]) {
  return {
    name,
    startYear: 2021,
    skills: legacyTree(prefix),
    students: Object.fromEntries(
      pupils.map((pupil) => [
        `key-${pupil}`,
        { name: pupil, evaluation: `<p>${pupil} progresse.</p>`, skills: legacyTree(prefix, pupilResult(pupil)) },
      ]),
    ),
  };
}

/** A pupil's rows as the import should write them, in display order. */
function expectedPupilRows(prefix: string, pupil: string) {
  const result = (skill: string) => {
    const r = pupilResult(pupil)(skill);
    return `{"comment":"${r.comment}","obtainingMonth":"${r.obtainingMonth}","picture":"${r.picture}","valid":${r.valid}}`;
  };
  const p = (id: string) => `${prefix}-${id}`;
  return [
    [p('d0'), null, 'Mobiliser le langage', 0, '{"color":"#C40000","icon":"fa-solid fa-comment"}'],
    [p('m0'), p('d0'), "L'oral", 1, null],
    [p('s0'), p('m0'), 'Je parle.', 2, result('s0')],
    [p('s1'), p('m0'), 'J’écoute.', 2, result('s1')],
    [p('m1'), p('d0'), 'Nager', 1, null],
    [p('d1'), null, 'Explorer le monde', 0, '{"color":"#0FE523","icon":"fa-solid fa-earth-europe"}'],
    [p('m2'), p('d1'), 'Le temps', 1, null],
    [p('s2'), p('m2'), 'Je compte.', 2, result('s2')],
  ];
}

describe('with an open database', () => {
  let fixture: DatabaseFixture;
  let database: Database;
  const select = (query: string, params: unknown[] = []) => fixture.select(query, params);

  beforeAll(async () => {
    fixture = await openDatabaseFixture();
    database = fixture.database;
  });

  afterAll(() => fixture.close());

  afterEach(async () => {
    vi.restoreAllMocks();
    await fixture.reset();
  });

  async function pupilsOf(classroomId: string) {
    return select('SELECT id, name, evaluation FROM student WHERE classroom = ?1 ORDER BY rowid', [classroomId]);
  }

  async function rowsOf(pupilId: string) {
    const rows = await select('SELECT * FROM student_skill WHERE student = ?1 ORDER BY position', [pupilId]);
    return rows.map((r) => [r.id, r.parent, r.title, r.depth, r.data]);
  }

  test('two classrooms of three pupils: trees with the legacy ids, pupils with their results', async () => {
    await importLegacyClassrooms({
      first: legacyClassroom('a', 'Petits A', ['Léa', 'Hugo', 'Inès']),
      second: legacyClassroom('b', 'Petits B', ['Zoé', 'adam', 'Élise']),
    });

    const classrooms = await database.getClassrooms();
    expect(classrooms.map((c) => [c.name, c.startYear, c.archived])).toEqual([
      ['Petits A', 2021, 0],
      ['Petits B', 2021, 0],
    ]);
    for (const [classroom, prefix, pupils] of [
      [classrooms[0], 'a', ['Léa', 'Hugo', 'Inès']],
      [classrooms[1], 'b', ['Zoé', 'adam', 'Élise']],
    ] as const) {
      // The classroom's rows are the pupils' without results.
      const classroomRows = await select('SELECT * FROM classroom_skill WHERE classroom = ?1 ORDER BY rowid', [
        classroom.id,
      ]);
      expect(classroomRows.map((r) => [r.id, r.parent, r.title, r.depth, r.options])).toEqual(
        expectedPupilRows(prefix, '').map((row) => (row[3] === 2 ? [...row.slice(0, 4), null] : row)),
      );
      const imported = await pupilsOf(classroom.id);
      expect(imported.map((p) => [p.name, p.evaluation])).toEqual(pupils.map((p) => [p, `<p>${p} progresse.</p>`]));
      for (const [k, pupil] of imported.entries()) {
        expect(pupil.id).toMatch(UUID);
        expect(await rowsOf(pupil.id as string), pupils[k]).toEqual(expectedPupilRows(prefix, pupils[k]));
      }
      // The trees read back as the screens read them, and the pupil list counts two validated skills each.
      expect((await database.getStudents(classroom.id)).map((s) => s.valid)).toEqual([2, 2, 2]);
      const tree = await database.getStudentSkillsTree(imported[0].id as string);
      expect(tree[0].skills![0].skills![0]).toMatchObject({ title: 'Je parle.', valid: true, obtainingMonth: 'Octobre' });
    }
    // One multi-row insert per pupil: positions run on across pupils, in member order.
    const positions = await select('SELECT position FROM student_skill ORDER BY position');
    expect(positions.map((r) => r.position)).toEqual([...Array(48).keys()]);
  });

  test('an empty tree gives pupils with their assessment texts and no rows', async () => {
    const classroom = { ...legacyClassroom('e', 'Vide', ['Léa', 'Hugo']), skills: { skills: [] } };
    for (const student of Object.values(classroom.students)) student.skills = { skills: [] };
    await importLegacyClassrooms({ e: classroom });

    const [row] = await database.getClassrooms();
    expect(row.name).toBe('Vide');
    expect((await pupilsOf(row.id)).map((p) => [p.name, p.evaluation])).toEqual([
      ['Léa', '<p>Léa progresse.</p>'],
      ['Hugo', '<p>Hugo progresse.</p>'],
    ]);
    expect(await select('SELECT * FROM classroom_skill')).toEqual([]);
    expect(await select('SELECT * FROM student_skill')).toEqual([]);
  });

  test('missing or malformed trees and odd entries: what can be read is imported', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const fine = legacyClassroom('f', 'Complète', ['Léa']);
    const odd = fine.students['key-Léa'] as Row;
    await importLegacyClassrooms({
      noTree: { name: 'Sans arbre', startYear: 2020, students: { x: { name: 'Hugo', evaluation: 'ok' } } },
      badTree: {
        name: 'Arbre abîmé',
        startYear: '2019',
        skills: {
          skills: [null, 'x', { uuid: 'g-d0', title: 'Domaine', skills: [{ uuid: 'g-m0', title: 'Sous', skills: 5 }] }],
        },
        students: ['pas un élève', { name: 'Inès', age: 5, skills: 'rien' }],
      },
      notAClassroom: 42,
      fine: { ...fine, students: { a: { ...odd, unknown: { deep: true } } } },
    });

    const classrooms = await database.getClassrooms();
    expect(classrooms.map((c) => [c.name, c.startYear])).toEqual([
      ['Sans arbre', 2020],
      ['Arbre abîmé', 2019],
      ['Complète', 2021],
    ]);
    expect((await pupilsOf(classrooms[0].id)).map((p) => [p.name, p.evaluation])).toEqual([['Hugo', 'ok']]);
    const [ines] = await pupilsOf(classrooms[1].id);
    expect([ines.name, ines.evaluation]).toEqual(['Inès', '']);
    expect(await database.getClassroomSkillsTree(classrooms[1].id)).toMatchObject([
      { id: 'g-d0', title: 'Domaine', color: '', icon: '', skills: [{ id: 'g-m0', title: 'Sous', skills: [] }] },
    ]);
    const [lea] = await pupilsOf(classrooms[2].id);
    expect(await rowsOf(lea.id as string)).toEqual(expectedPupilRows('f', 'Léa'));
    // The entries that are no classroom or no pupil were reported.
    expect(error).toHaveBeenCalledTimes(2);
  });

  test('a classroom tree copied by the older version keeps both classrooms whole and linked', async () => {
    await importLegacyClassrooms({
      lastYear: legacyClassroom('same', '2022', ['Léa']),
      thisYear: legacyClassroom('same', '2023', ['Hugo']),
    });
    const [last, current] = await database.getClassrooms();
    expect((await database.getClassroomSkillsTree(last.id))[0].id).toBe('same-d0');
    const tree = await database.getClassroomSkillsTree(current.id);
    const ids = [tree[0].id, tree[0].skills![0].id, tree[0].skills![0].skills![0].id];
    for (const id of ids) expect(id).toMatch(UUID);
    expect(tree.map((d) => d.title)).toEqual(['Mobiliser le langage', 'Explorer le monde']);

    // Hugo's copy follows his own classroom's new ids, with his results.
    const [hugo] = await pupilsOf(current.id);
    const rows = await rowsOf(hugo.id as string);
    expect(rows.slice(0, 3).map((r) => r[0])).toEqual(ids);
    expect(rows[2]).toEqual([ids[2], ids[1], 'Je parle.', 2, expectedPupilRows('same', 'Hugo')[2][4]]);
    // Both pupils' copies stay linked to their own classroom's nodes.
    const [lea] = await pupilsOf(last.id);
    expect((await rowsOf(lea.id as string)).map((r) => r[0])).toEqual(expectedPupilRows('same', 'Léa').map((r) => r[0]));
    const classroomIds = await select('SELECT id FROM classroom_skill WHERE classroom = ?1 ORDER BY rowid', [current.id]);
    expect(rows.map((r) => r[0])).toEqual(classroomIds.map((r) => r.id));
  });

  test('a failing write costs its classroom or its pupil, and the rest is imported', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    // Triggers stand for a disk that refuses one particular write.
    for (const table of ['classroom_skill', 'student_skill']) {
      await fixture.execute(
        `CREATE TRIGGER refuse_${table} BEFORE INSERT ON ${table} WHEN NEW.title = 'refusé'
           BEGIN SELECT RAISE(ABORT, 'refused'); END`,
      );
    }
    const broken = legacyClassroom('x', 'Cassée', ['Léa']);
    broken.skills.skills[1].title = 'refusé';
    const partly = legacyClassroom('y', 'Un élève cassé', ['Hugo', 'Inès', 'Zoé']);
    (partly.students['key-Inès'].skills.skills[1] as Row).title = 'refusé';
    await importLegacyClassrooms({ broken, partly });

    const [cassee, other] = await database.getClassrooms();
    // The failed tree was written in one transaction: none of it stays, nor its pupils.
    expect(cassee.name).toBe('Cassée');
    expect(await select('SELECT * FROM classroom_skill WHERE classroom = ?1', [cassee.id])).toEqual([]);
    expect(await pupilsOf(cassee.id)).toEqual([]);
    // In the next classroom only Inès lacks her tree.
    const pupils = await pupilsOf(other.id);
    expect(pupils.map((p) => p.name)).toEqual(['Hugo', 'Inès', 'Zoé']);
    expect(await rowsOf(pupils[0].id as string)).toEqual(expectedPupilRows('y', 'Hugo'));
    expect(await rowsOf(pupils[1].id as string)).toEqual([]);
    expect(await rowsOf(pupils[2].id as string)).toEqual(expectedPupilRows('y', 'Zoé'));
    expect(error.mock.calls.map((call) => String(call.at(-1)))).toEqual(['refused', 'refused']);
  });

  test('models from the database: one per active classroom, the later of two names wins', async () => {
    await importLegacyClassrooms({
      a: legacyClassroom('a', 'Petits', []),
      b: { ...legacyClassroom('b', 'Petits', []), skills: { skills: [legacyTree('b').skills[1]] } },
      c: legacyClassroom('c', '__proto__', []),
      d: legacyClassroom('d', 'Archivée', []),
    });
    const [, , , archived] = await database.getClassrooms();
    await database.setClassroomArchiveState(archived.id, true);

    const result = await getModelsFromDatabase();
    expect(Object.keys(result)).toEqual(['Petits', '__proto__']);
    expect(result.Petits.title).toBe('Petits');
    expect(result.Petits.skills.map((d) => d.title)).toEqual(['Explorer le monde']);
    expect(Object.getOwnPropertyDescriptor(result, '__proto__')?.value.skills[0].id).toBe('c-d0');

    // A model recreates the tree under new ids.
    const copy = await database.createClassroom('Nouvelle année', 2024, await getModelFromClassroom(archived.id, 'x'));
    const tree = await database.getClassroomSkillsTree(copy);
    expect(tree.map((d) => [d.title, d.color, d.icon])).toEqual([
      ['Mobiliser le langage', '#C40000', 'fa-solid fa-comment'],
      ['Explorer le monde', '#0FE523', 'fa-solid fa-earth-europe'],
    ]);
    expect(tree[0].id).toMatch(UUID);
  });

  test('a classroom without tree makes the models fail with its message', async () => {
    await importLegacyClassrooms({ a: legacyClassroom('a', 'Pleine', []), b: { name: 'Vide', startYear: 2024 } });
    const [, empty] = await database.getClassrooms();
    await expect(getModelsFromDatabase()).rejects.toThrow("Impossible d'obtenir les compétences de la classe " + empty.id);
  });
});

describe('at start-up', () => {
  interface FakeStore {
    dataPath: string;
    settings: Settings;
    setDataPath(path: string): void;
    setSettings(settings: Settings): void;
  }

  function fakeStore(): FakeStore {
    return {
      dataPath: '',
      settings: {} as Settings,
      setDataPath(path) {
        this.dataPath = path;
      },
      setSettings(settings) {
        this.settings = settings;
      },
    };
  }

  // Each start is a new page: fresh modules, so a fresh Database, and a new
  // command runner on the same home.
  async function start(env: Record<string, string>) {
    vi.resetModules();
    const transport = await import('@ui/host/transport');
    const cmd = startCmd(env);
    transport.setTransport(cmd);
    const { cancelDailyBackup, loadConfig } = await import('@ui/data/config');
    const database = await import('@ui/data/Database');
    const store = fakeStore();
    try {
      await loadConfig(store);
      const db = await database.Database.get();
      const count = async (table: string) =>
        ((await db.getConnector().select(`SELECT COUNT(*) AS n FROM ${table}`, [])) as { n: number }[])[0].n;
      return {
        store,
        classrooms: await count('classroom'),
        pupils: await count('student'),
        rows: await count('student_skill'),
      };
    } finally {
      cancelDailyBackup();
      await cmd.close();
    }
  }

  test('a legacy config.json is imported once with its settings, and stays as data.json', async () => {
    const home = startCmd().home;
    const env = { HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), TMPDIR: home };
    // The first start tells where the configuration directory is.
    const first = await start(env);
    const appDir = first.store.dataPath;
    expect(existsSync(join(appDir, 'data.sqlite'))).toBe(true);

    // An older version kept everything in config.json and had no database.
    const legacy = {
      classrooms: {
        a: legacyClassroom('a', 'Petits A', ['Léa', 'Hugo', 'Inès']),
        b: legacyClassroom('b', 'Petits B', ['Zoé']),
      },
      settings: { schoolName: 'École des Lilas', printModel: 'tiles-by-date', teacherName: 'Mme Durand' },
    };
    writeFileSync(join(appDir, 'config.json'), JSON.stringify(legacy));
    rmSync(join(appDir, 'data.sqlite'));

    const second = await start(env);
    expect([second.classrooms, second.pupils, second.rows]).toEqual([2, 4, 32]);
    expect(second.store.settings).toMatchObject(legacy.settings);
    expect(JSON.parse(readFileSync(join(appDir, 'settings.json'), 'utf8'))).toMatchObject(legacy.settings);
    expect(JSON.parse(readFileSync(join(appDir, 'config.json'), 'utf8'))).toEqual({ dataPath: appDir });
    expect(JSON.parse(readFileSync(join(appDir, 'data.json'), 'utf8'))).toEqual(legacy);

    const third = await start(env);
    expect([third.classrooms, third.pupils, third.rows]).toEqual([2, 4, 32]);
    expect(third.store.settings).toMatchObject(legacy.settings);
  });
});
