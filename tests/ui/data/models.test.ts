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

  test('the full models share their main skills', () => {
    const petite = mainSkillTitles('Petite section');
    expect(mainSkillTitles('Moyenne section')).toEqual(petite);
    expect(mainSkillTitles('Grande section')).toEqual(petite);
  });

  test('the empty models hold the same main skills and no skill', () => {
    const empty = models['Petite section (vide)'];
    expect(models['Moyenne section (vide)'].skills).toEqual(empty.skills);
    expect(models['Grande section (vide)'].skills).toEqual(empty.skills);
    expect(empty.skills.flatMap((d) => d.skills ?? []).flatMap((m) => m.skills ?? [])).toEqual([]);
  });

  // What the scan below cannot judge: each year counts within its own range,
  // and quotations keep their French quotes.
  test.each([
    ['Petite section', 3, 0, 3, "Je connais la suite des nombres jusqu'à 5."],
    ['Petite section', 3, 0, 4, "Je dénombre des quantités jusqu'à 3."],
    ['Moyenne section', 3, 0, 0, "Je connais la suite des nombres jusqu'à 10."],
    ['Moyenne section', 3, 0, 1, "Je dénombre des quantités jusqu'à 5."],
    ['Grande section', 3, 0, 0, "Je connais la suite des nombres jusqu'à 30."],
    ['Grande section', 3, 0, 1, "Je dénombre des quantités jusqu'à 10."],
    [
      'Petite section',
      3,
      0,
      0,
      "J'estime des quantités en utilisant les termes « beaucoup », « pas beaucoup », « pas du tout ».",
    ],
    ['Petite section', 3, 1, 6, 'Je sais utiliser le vocabulaire « petit/grand » pour comparer deux objets.'],
  ] as const)('%s [%i, %i, %s] is written exactly', (name, d, m, s, expected) => {
    const main = models[name].skills[d].skills![m];
    expect(s === null ? main.title : main.skills![s].title).toBe(expected);
  });
});

interface TitleAt {
  model: ModelName;
  title: string;
  /** Domains and main skills are headings; skills are the sentences a pupil achieves. */
  heading: boolean;
}

function everyTitle(): TitleAt[] {
  return NAMES.flatMap((model) =>
    models[model].skills.flatMap((domain) => [
      { model, title: domain.title, heading: true },
      ...(domain.skills ?? []).flatMap((main) => [
        { model, title: main.title, heading: true },
        ...(main.skills ?? []).map((skill) => ({ model, title: skill.title, heading: false })),
      ]),
    ]),
  );
}

// Forms a proof-reader has already struck out of these texts once; they must
// not come back with a later edit.
const MISSPELLINGS = [
  /élèment/,
  /réprésente/,
  /suelement/,
  /à coté/,
  /\bpate\b/,
  /\bpieces\b/,
  /categoriser/,
  /\boeuvre/,
  /\bboite\b/,
  /\bE(?:veil|couter|crire)/,
  /\ba (?:modeler|assembler)\b/,
  /^J /,
  /quantité de marron\b/,
  /contraintes variées/,
];

/** Each row names a fault a parent would see in a printed booklet. */
const TYPING_FAULTS: [string, (entry: TitleAt) => boolean][] = [
  ['a stray symbol', ({ title }) => /[^\p{L}\p{N} .,:;?!'’()«»/-]/u.test(title)],
  ['a doubled space', ({ title }) => title.includes('  ')],
  ['a leading or trailing space', ({ title }) => title !== title.trim()],
  ['a "..." or "…" placeholder', ({ title }) => /\.\.|…/.test(title)],
  ['a ":" ";" "?" or "!" without a space on each side', ({ title }) => /[^ ][:;?!]|[:;?!](?! |$)/.test(title)],
  ['a curly apostrophe (the models write \')', ({ title }) => title.includes('’')],
  ['an apostrophe used as a quotation mark (the models quote with « »)', ({ title }) => /(?<!\p{L})'|'(?!\p{L})/u.test(title)],
  ['a misspelt word', ({ title }) => MISSPELLINGS.some((wrong) => wrong.test(title))],
  ['a skill (a sentence) not ending with "."', ({ title, heading }) => !heading && !title.endsWith('.')],
  ['a domain or main skill (a heading) ending with "."', ({ title, heading }) => heading && title.endsWith('.')],
];

describe('the texts of the built-in models', () => {
  test('are all walked', () => {
    // 6 + 39 + 122, 6 + 39 + 90, 6 + 39 + 137, then three times 5 + 38.
    expect(everyTitle()).toHaveLength(167 + 135 + 182 + 3 * 43);
  });

  test.each(TYPING_FAULTS)('hold no title with %s', (_fault, faulty) => {
    const offending = everyTitle()
      .filter(faulty)
      .map(({ model, title }) => `${model}: ${JSON.stringify(title)}`);
    expect(offending).toEqual([]);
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
