import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { models, type ModelName } from '@ui/data/models';
import type { SkillNode, SkillsModel } from '@ui/data/types';
import { openDatabaseFixture, type DatabaseFixture } from './databaseFixture';

const NAMES: ModelName[] = [
  'Petite section',
  'Moyenne section',
  'Grande section',
  'Petite section (vide)',
  'Moyenne section (vide)',
  'Grande section (vide)',
];

const DOMAINS = [
  ['Mobiliser le langage dans toutes ses dimensions', '#C40000', 'fa-solid fa-comment'],
  ["Agir, s'exprimer, comprendre à travers l'activité physique", '#F233D1', 'fa-solid fa-person-running'],
  ["Agir, s'exprimer, comprendre à travers l'activité artistique", '#7E02B8', 'fa-solid fa-paintbrush'],
  ['Acquérir les premiers outils mathématiques', '#FFD43B', 'fa-solid fa-calculator'],
  ['Explorer le monde', '#0FE523', 'fa-solid fa-earth-europe'],
  ['Apprendre ensemble et vivre ensemble', '#146EBE', 'fa-solid fa-people-group'],
];

/** Only what classroom creation reads, so that a model and a tree read back compare equal. */
function shape(domains: readonly (SkillNode | SkillsModel['skills'][number])[]) {
  return domains.map((domain) => ({
    title: domain.title,
    color: domain.color,
    icon: domain.icon,
    skills: (domain.skills ?? []).map((main) => ({
      title: main.title,
      skills: (main.skills ?? []).map((skill) => skill.title),
    })),
  }));
}

function mainSkillTitles(name: ModelName): string[][] {
  return models[name].skills.map((domain) => (domain.skills ?? []).map((main) => main.title));
}

describe('the built-in models', () => {
  test('are listed in the order of the creation dialog, each empty model titled like its full one', () => {
    expect(Object.keys(models)).toEqual(NAMES);
    expect(NAMES.map((name) => models[name].title)).toEqual([
      'Petite section',
      'Moyenne section',
      'Grande section',
      'Petite section',
      'Moyenne section',
      'Grande section',
    ]);
  });

  test('full models have the six domains and empty ones the first five, with their colours and icons', () => {
    for (const name of NAMES) {
      const expected = name.endsWith('(vide)') ? DOMAINS.slice(0, 5) : DOMAINS;
      expect(models[name].skills.map((d) => [d.title, d.color, d.icon]), name).toEqual(expected);
    }
  });

  test('the full models share their main skills but for the ampersand of "Grande section"', () => {
    const petite = mainSkillTitles('Petite section');
    expect(mainSkillTitles('Moyenne section')).toEqual(petite);
    const grande = mainSkillTitles('Grande section');
    expect(grande[0][5]).toBe("L'écrit : Découvrir le principe alphabétique&");
    expect(petite[0][5]).toBe("L'écrit : Découvrir le principe alphabétique");
    grande[0][5] = petite[0][5];
    expect(grande).toEqual(petite);
  });

  test('the empty models hold the same main skills and no skill', () => {
    const empty = models['Petite section (vide)'];
    expect(models['Moyenne section (vide)'].skills).toEqual(empty.skills);
    expect(models['Grande section (vide)'].skills).toEqual(empty.skills);
    expect(empty.skills.flatMap((d) => d.skills ?? []).flatMap((m) => m.skills ?? [])).toEqual([]);
  });

  // Texts whose oddities are part of the data: double final space, both
  // apostrophe kinds, French quotes, misspellings, missing spaces.
  test.each([
    ['Moyenne section', 4, 4, 1, "Je nomme les différentes parties d'une plante.  "],
    ['Moyenne section', 2, 0, 0, 'Je représente quelque chose d’identifiable.'],
    ['Moyenne section', 2, 0, 1, 'Je dessine à l’aide d’un modèle.'],
    [
      'Petite section',
      3,
      0,
      0,
      "J'estime des quantités en utilisant les termes « beaucoup », « pas beaucoup », « pas du tout ».",
    ],
    ['Petite section', 3, 0, 8, "J'ai réussi à construire un 1 avec des colombins en pâte a modeler"],
    ['Petite section', 3, 0, 12, "J'ai réussi à prendre suelement un marron à la fois dans le panier"],
    ['Petite section', 4, 1, 8, 'Je repère différentes positions :derrière, devant, à côté, dedans...'],
    ['Moyenne section', 3, 1, 15, 'J associe des formes géométriques identiques'],
    ['Grande section', 3, 0, 8, "Je comprends et verbalise le rang d'un élèment : le premier, le deuxième..."],
    ['Grande section', 4, 6, 1, 'Je réprésente une construction par le dessin.'],
    ['Grande section', 0, 8, null, "L'écrit : Commencer à produire des écrits et en découvrir le fonctionnement."],
    ['Grande section (vide)', 0, 6, null, "L'oral : Eveiller à la diversité linguistique"],
    ['Petite section (vide)', 0, 7, null, "L'écrit : Ecouter et comprendre l'écrit"],
  ] as const)('%s [%i, %i, %s] is written exactly', (name, d, m, s, expected) => {
    const main = models[name].skills[d].skills![m];
    expect(s === null ? main.title : main.skills![s].title).toBe(expected);
  });
});

describe('classrooms created from the built-in models', () => {
  let fixture: DatabaseFixture;

  beforeAll(async () => {
    fixture = await openDatabaseFixture();
  });

  afterAll(() => fixture.close());

  async function countByDepth(table: 'classroom_skill' | 'student_skill', owner: string): Promise<number[]> {
    const column = table === 'classroom_skill' ? 'classroom' : 'student';
    const query = `SELECT depth, COUNT(*) AS n FROM ${table} WHERE ${column} = ?1 GROUP BY depth`;
    const rows = await fixture.select(query, [owner]);
    return [0, 1, 2].map((depth) => Number(rows.find((row) => row.depth === depth)?.n ?? 0));
  }

  test.each([
    ['Petite section', [6, 39, 122]],
    ['Moyenne section', [6, 39, 90]],
    ['Grande section', [6, 39, 137]],
    ['Petite section (vide)', [5, 38, 0]],
    ['Moyenne section (vide)', [5, 38, 0]],
    ['Grande section (vide)', [5, 38, 0]],
  ] as const)('%s gives %j rows by depth, the same to each pupil, texts intact', async (name, expected) => {
    const { database } = fixture;
    const model = models[name];
    const classroomId = await database.createClassroom('Classe', 2024, model);
    expect(await countByDepth('classroom_skill', classroomId)).toEqual(expected);
    const pupilId = await database.createStudent(classroomId, 'Léa');
    expect(await countByDepth('student_skill', pupilId)).toEqual(expected);

    // Every title, colour and icon comes back from the database letter for
    // letter, main skills without skills ("Nager") included.
    expect(shape(await database.getClassroomSkillsTree(classroomId))).toEqual(shape(model.skills));
    expect(shape(await database.getStudentSkillsTree(pupilId))).toEqual(shape(model.skills));
  });
});
