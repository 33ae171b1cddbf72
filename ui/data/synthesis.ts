// The summary of what a pupil has learnt, handed at the end of grande
// section to his family and to the elementary school. Its rows are one table
// below, so that a wording is a one-line change. Each row is linked to
// branches of the classroom's tree (a domain, or a main skill of a domain),
// named by their titles: the settings are shared by every classroom, whose
// nodes have identifiers of their own. The share of validated skills in the
// linked branches, across every year of the cycle, suggests the row's level;
// the teacher's choice, once made, wins.
import type { ClassroomRow, SkillNode, StudentRow } from './types';

export const SYNTHESIS_TITLE = "Synthèse des acquis scolaires à la fin de l'école maternelle";

export const SYNTHESIS_INTRODUCTION =
  "Pour faciliter la continuité du parcours scolaire des élèves lors du passage à l'école élémentaire, les enseignants de l'école maternelle transmettent aux enseignants de l'école élémentaire une synthèse des acquis de chaque élève sur des points importants. Cette synthèse mentionne pour chacun ce qu'il sait faire, ses points forts et, le cas échéant, les besoins à prendre en compte pour l'aider au mieux dans la suite de son parcours scolaire. Elle est renseignée à partir du suivi des apprentissages réalisé en situation ordinaire, tout au long du cycle.";

export const STRENGTHS_HEADING = 'Points forts et besoins à prendre en compte';

export const PARENTS_SIGNATURE = 'Date et signature des parents ou du responsable légal';

export const SYNTHESIS_LEVELS = ['not-yet', 'on-the-way', 'often'] as const;

export type SynthesisLevel = (typeof SYNTHESIS_LEVELS)[number];

/** The heading of a level's column, the pupil's first name in it. */
export function levelHeading(level: SynthesisLevel, firstName: string): string {
  switch (level) {
    case 'not-yet':
      return `${firstName} ne réussit pas encore`;
    case 'on-the-way':
      return `${firstName} est en voie de réussite`;
    case 'often':
      return `${firstName} réussit souvent`;
  }
}

/** A branch of a classroom's tree: a domain's title, and a main skill's under it when the link is narrower. */
export type BranchPath = readonly [string] | readonly [string, string];

export interface SynthesisRow {
  id: string;
  title: string;
  /** The branches of the built-in models this row reads until the teacher links others. */
  links: readonly BranchPath[];
}

export interface SynthesisDomain {
  id: string;
  title: string;
  rows: readonly SynthesisRow[];
}

const LANGUAGE = 'Mobiliser le langage dans toutes ses dimensions';
const PHYSICAL = "Agir, s'exprimer, comprendre à travers l'activité physique";
const ARTISTIC = "Agir, s'exprimer, comprendre à travers l'activité artistique";
const MATHEMATICS = 'Acquérir les premiers outils mathématiques';
const WORLD = 'Explorer le monde';

// The built-in models word some main skills differently from one level to
// the next: both wordings are linked, and a classroom holds one of them.
export const SYNTHESIS_DOMAINS: readonly SynthesisDomain[] = [
  {
    id: 'language',
    title: 'Mobiliser le langage dans toutes ses dimensions',
    rows: [
      {
        id: 'oral-language',
        title: 'Langage oral : communication, expression',
        links: [
          [LANGUAGE, "L'oral : Oser entrer en communication"],
          [LANGUAGE, "L'oral : Échanger et réfléchir avec les autres"],
          [LANGUAGE, "L'oral : Enrichir le vocabulaire"],
          [LANGUAGE, "L'oral : Acquérir et développer la syntaxe"],
        ],
      },
      {
        id: 'understanding',
        title: "Compréhension d'un message oral ou d'un texte lu par l'adulte",
        links: [
          [LANGUAGE, "L'oral : Comprendre et apprendre"],
          [LANGUAGE, "L'écrit : Écouter et comprendre l'écrit"],
          [LANGUAGE, "L'écrit : Écouter de l'écrit et comprendre"],
        ],
      },
      {
        id: 'written-language',
        title: "Découverte de l'écrit ; relations entre l'oral et l'écrit",
        links: [
          [LANGUAGE, "L'écrit : Découvrir la fonction de l'écrit"],
          [LANGUAGE, "L'écrit : Découvrir le principe alphabétique"],
          [LANGUAGE, "L'écrit : Commencer à produire des écrits et en découvrir le fonctionnement"],
          [LANGUAGE, "L'oral : Acquérir et développer une conscience phonologique"],
          [LANGUAGE, "L'oral : Commencer à réfléchir sur la langue et acquérir une conscience phonologique"],
        ],
      },
      {
        id: 'writing',
        title: 'Geste graphique, écriture',
        links: [
          [LANGUAGE, "L'écrit : Commencer à écrire tout seul"],
          [ARTISTIC, "S'exercer au graphisme décoratif"],
        ],
      },
      {
        id: 'memorising',
        title: 'Mémorisation, restitution de textes (comptines, poèmes…)',
        links: [[ARTISTIC, 'Jouer avec sa voix et acquérir un répertoire de comptines et de chansons']],
      },
    ],
  },
  {
    id: 'physical',
    title: "Agir, s'exprimer, comprendre à travers l'activité physique",
    rows: [
      {
        id: 'moving',
        title: 'Engagement, aisance et inventivité dans les actions ou déplacements',
        links: [
          [PHYSICAL, "Agir dans l'espace, sur la durée et sur les objets"],
          [PHYSICAL, 'Adapter ses équilibres et ses déplacements à des environnements et contraintes variés'],
          [PHYSICAL, "Communiquer avec les autres au travers d'actions à visée expressive ou artistique"],
          [PHYSICAL, 'Courir'],
          [PHYSICAL, 'Sauter'],
          [PHYSICAL, 'Lancer, faire rouler, attraper'],
          [PHYSICAL, "Grimper, s'équilibrer, rouler"],
          [PHYSICAL, 'Piloter'],
          [PHYSICAL, "S'exprimer corporellement, danser"],
          [PHYSICAL, 'Nager'],
        ],
      },
      {
        id: 'cooperating',
        title: 'Coopération, interactions avec respect des rôles de chacun',
        links: [[PHYSICAL, "Collaborer, coopérer, s'opposer"]],
      },
    ],
  },
  {
    id: 'artistic',
    title: "Agir, s'exprimer, comprendre à travers les activités artistiques",
    rows: [
      {
        id: 'visual-arts',
        title:
          'Engagement dans les activités, réalisation de productions personnelles : dessin, compositions graphiques, compositions plastiques',
        links: [
          [ARTISTIC, 'Dessiner'],
          [ARTISTIC, 'Réaliser des compositions plastiques planes et en volume'],
          [ARTISTIC, 'Réaliser des compositions plastiques, planes et en volume'],
          [ARTISTIC, 'Observer, comprendre et transformer des images'],
        ],
      },
      {
        id: 'music',
        title:
          'Engagement dans les activités, réalisation de productions personnelles : voix, chants, pratiques rythmiques et corporelles',
        links: [
          [ARTISTIC, 'Jouer avec sa voix et acquérir un répertoire de comptines et de chansons'],
          [ARTISTIC, 'Explorer les instruments et utiliser les sonorités du corps'],
          [ARTISTIC, 'Explorer des instruments, utiliser les sonorités du corps'],
          [ARTISTIC, 'Affiner son écoute'],
          [ARTISTIC, 'Pratiquer quelques activités du spectacle vivant'],
          [ARTISTIC, 'Pratiquer quelques activités des arts du spectacle vivant'],
        ],
      },
    ],
  },
  {
    id: 'thinking',
    title: 'Construire les premiers outils pour structurer sa pensée',
    rows: [
      {
        id: 'using-numbers',
        title: 'Utiliser les nombres',
        links: [
          [MATHEMATICS, 'Construire les nombres pour exprimer les quantités'],
          [MATHEMATICS, 'Utiliser le nombre pour désigner un rang, une position'],
          [MATHEMATICS, 'Dénombrer'],
          [MATHEMATICS, 'Découvrir les nombres et leurs utilisations'],
        ],
      },
      {
        id: 'understanding-numbers',
        title: 'Première compréhension des nombres',
        links: [
          [MATHEMATICS, 'Stabiliser la connaissance des petits nombres'],
          [MATHEMATICS, 'Acquérir la suite orale des mots-nombres'],
          [MATHEMATICS, 'Écrire les nombres avec des chiffres'],
          [MATHEMATICS, 'Découvrir les nombres et leurs utilisations'],
        ],
      },
      {
        id: 'number-problems',
        title: 'Petits problèmes de composition et de décomposition de nombres (ajouter, retirer)',
        links: [
          [MATHEMATICS, 'Utiliser le nombre pour résoudre des problèmes'],
          [MATHEMATICS, 'Résoudre des problèmes'],
        ],
      },
      {
        id: 'sorting',
        title: 'Tris, classements, rangements, algorithmes',
        links: [[MATHEMATICS, 'Explorer des formes, des grandeurs, des suites organisées']],
      },
    ],
  },
  {
    id: 'world',
    title: 'Explorer le monde',
    rows: [
      {
        id: 'time-and-space',
        title: "Se repérer dans le temps et l'espace",
        links: [
          [WORLD, 'Se repérer dans le temps'],
          [WORLD, "Se repérer dans l'espace"],
        ],
      },
      {
        id: 'living-and-matter',
        title: 'Explorer le monde du vivant, des objets et de la matière',
        links: [
          [WORLD, 'Découvrir le monde du vivant'],
          [WORLD, 'Découvrir le monde du vivant : LES ANIMAUX'],
          [WORLD, 'Découvrir le monde du vivant : LES VÉGÉTAUX'],
          [WORLD, 'Explorer la matière'],
          [WORLD, 'Utiliser, fabriquer, manipuler des objets'],
          [WORLD, 'Utiliser des outils numériques'],
        ],
      },
    ],
  },
];

export const SYNTHESIS_ROWS: readonly SynthesisRow[] = SYNTHESIS_DOMAINS.flatMap((domain) => domain.rows);

/**
 * The links the teacher set, by row id, as kept in the settings; a row
 * absent from it reads its default links, a row set to an empty list none.
 */
export type SynthesisLinks = Record<string, BranchPath[]>;

/** The branches a row reads: the teacher's when set, else the defaults. Anything malformed counts as unset. */
export function rowLinks(row: SynthesisRow, links: unknown): readonly BranchPath[] {
  if (typeof links !== 'object' || links === null || Array.isArray(links)) return row.links;
  const own: unknown = (links as Record<string, unknown>)[row.id];
  if (!Array.isArray(own)) return row.links;
  return own.filter(isBranchPath);
}

function isBranchPath(value: unknown): value is BranchPath {
  return Array.isArray(value) && (value.length === 1 || value.length === 2) && value.every((title) => typeof title === 'string');
}

/** Case, accents, apostrophes and spaces aside, so that a retyped title still matches. */
export function titleKey(title: string): string {
  return title
    .normalize('NFD')
    .replace(/\p{Diacritic}/gu, '')
    .replace(/[\u2019\u2018`]/g, "'")
    .replace(/\s+/g, ' ')
    .trim()
    .toLowerCase();
}

export function pathKey(path: BranchPath): string {
  return JSON.stringify(path.map(titleKey));
}

export interface Tally {
  validated: number;
  total: number;
}

// The skills of a tree under the given branches, each counted once even when
// both a domain and one of its main skills are linked.
function tallyTree(tree: readonly SkillNode[], branches: ReadonlySet<string>, tally: Tally): void {
  for (const domain of tree) {
    const domainLinked = branches.has(pathKey([domain.title]));
    for (const main of domain.skills ?? []) {
      if (!domainLinked && !branches.has(pathKey([domain.title, main.title]))) continue;
      for (const skill of main.skills ?? []) {
        if (skill.depth !== 2) continue;
        tally.total++;
        if (skill.valid === true) tally.validated++;
      }
    }
  }
}

/** The skills of the linked branches in each of the pupil's trees of the cycle, and how many are validated. */
export function tallyRow(links: readonly BranchPath[], trees: readonly (readonly SkillNode[])[]): Tally {
  const branches = new Set(links.map(pathKey));
  const tally = { validated: 0, total: 0 };
  for (const tree of trees) tallyTree(tree, branches, tally);
  return tally;
}

/** Two thirds validated or more: succeeds often; one third or more: on the way; a row without skills: none. */
export function suggestedLevel(tally: Tally): SynthesisLevel | null {
  if (tally.total === 0) return null;
  if (3 * tally.validated >= 2 * tally.total) return 'often';
  if (3 * tally.validated >= tally.total) return 'on-the-way';
  return 'not-yet';
}

/** What is stored for a pupil: the levels the teacher chose, by row, and the texts, by domain. */
export interface StoredSynthesis {
  levels: Record<string, SynthesisLevel>;
  texts: Record<string, string>;
}

/** The stored column read back; what is not a known row's level or a domain's text is left out. */
export function readSynthesis(json: string | null | undefined): StoredSynthesis {
  const synthesis: StoredSynthesis = { levels: {}, texts: {} };
  if (!json) return synthesis;
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return synthesis;
  }
  if (typeof value !== 'object' || value === null) return synthesis;
  const { levels, texts } = value as { levels?: unknown; texts?: unknown };
  if (typeof levels === 'object' && levels !== null) {
    for (const row of SYNTHESIS_ROWS) {
      const level: unknown = (levels as Record<string, unknown>)[row.id];
      if ((SYNTHESIS_LEVELS as readonly unknown[]).includes(level)) synthesis.levels[row.id] = level as SynthesisLevel;
    }
  }
  if (typeof texts === 'object' && texts !== null) {
    for (const domain of SYNTHESIS_DOMAINS) {
      const text: unknown = (texts as Record<string, unknown>)[domain.id];
      if (typeof text === 'string') synthesis.texts[domain.id] = text;
    }
  }
  return synthesis;
}

export interface FilledRow {
  id: string;
  title: string;
  /** The level the results suggest; null when no linked skill is in the pupil's trees. */
  suggested: SynthesisLevel | null;
  /** The level the teacher chose; null while the suggestion stands. */
  chosen: SynthesisLevel | null;
  /** What the document shows: the choice, else the suggestion. */
  level: SynthesisLevel | null;
  tally: Tally;
}

export interface FilledDomain {
  id: string;
  title: string;
  rows: FilledRow[];
  text: string;
}

/** The whole document for one pupil, as the screen shows it and printing lays it out. */
export interface SynthesisDocument {
  title: string;
  schoolName: string;
  firstName: string;
  lastName: string;
  introduction: string;
  headings: Record<SynthesisLevel, string>;
  strengthsHeading: string;
  domains: FilledDomain[];
  teacherName: string;
  directionName: string;
  /** The signatures' pictures of the settings, relative to the data folder; empty when none. */
  signatureTeacher: string;
  signatureDirection: string;
  parentsSignature: string;
}

/**
 * A pupil's name as teachers type it, first name first ("Léa Martin") or
 * family name in capitals first ("MARTIN Léa"); a single word is a first name.
 */
export function splitName(name: string): { firstName: string; lastName: string } {
  const words = name.trim().split(/\s+/).filter((word) => word !== '');
  if (words.length <= 1) return { firstName: words[0] ?? '', lastName: '' };
  const upper = (word: string): boolean => /\p{Lu}/u.test(word) && word === word.toLocaleUpperCase('fr');
  const leading = words.findIndex((word) => !upper(word));
  if (leading > 0) return { firstName: words.slice(leading).join(' '), lastName: words.slice(0, leading).join(' ') };
  const trailing = words.findIndex((word, at) => at > 0 && words.slice(at).every(upper));
  if (trailing > 0) return { firstName: words.slice(0, trailing).join(' '), lastName: words.slice(trailing).join(' ') };
  return { firstName: words[0], lastName: words.slice(1).join(' ') };
}

export interface SynthesisSettings {
  schoolName: string;
  teacherName: string;
  directionName: string;
  signatureTeacher: string;
  signatureDirection: string;
  synthesisLinks?: unknown;
}

/**
 * Fills the document for a pupil from his row, his trees of the cycle (this
 * year's and his earlier years') and the settings.
 */
export function fillSynthesis(student: StudentRow, trees: readonly (readonly SkillNode[])[], settings: SynthesisSettings): SynthesisDocument {
  const stored = readSynthesis(student.synthesis);
  const { firstName, lastName } = splitName(student.name);
  const domains = SYNTHESIS_DOMAINS.map((domain) => ({
    id: domain.id,
    title: domain.title,
    text: stored.texts[domain.id] ?? '',
    rows: domain.rows.map((row): FilledRow => {
      const tally = tallyRow(rowLinks(row, settings.synthesisLinks), trees);
      const suggested = suggestedLevel(tally);
      const chosen = stored.levels[row.id] ?? null;
      return { id: row.id, title: row.title, suggested, chosen, level: chosen ?? suggested, tally };
    }),
  }));
  const headings = Object.fromEntries(SYNTHESIS_LEVELS.map((level) => [level, levelHeading(level, firstName)])) as Record<
    SynthesisLevel,
    string
  >;
  return {
    title: SYNTHESIS_TITLE,
    schoolName: settings.schoolName,
    firstName,
    lastName,
    introduction: SYNTHESIS_INTRODUCTION,
    headings,
    strengthsHeading: STRENGTHS_HEADING,
    domains,
    teacherName: settings.teacherName,
    directionName: settings.directionName,
    signatureTeacher: settings.signatureTeacher,
    signatureDirection: settings.signatureDirection,
    parentsSignature: PARENTS_SIGNATURE,
  };
}

// "GS", "Grande section", alone or in a mixed class ("MS/GS", "MS-GS"), as
// teachers name their classes; a digit may follow ("GS2").
const GRANDE_SECTION = /(?<![a-z])(?:gs|grandes?[\s-]+sections?)(?![a-z])/;

/** Whether a classroom's name says it holds grande section pupils, who get the summary. */
export function isGrandeSection(classroom: Pick<ClassroomRow, 'name'>): boolean {
  const plain = classroom.name
    .normalize('NFD')
    .replace(/\p{Diacritic}/gu, '')
    .toLowerCase();
  return GRANDE_SECTION.test(plain);
}

/** The domains and main skills of a classroom tree, as branches a row may be linked to. */
export function treeBranches(tree: readonly SkillNode[]): BranchPath[] {
  const branches: BranchPath[] = [];
  for (const domain of tree) {
    if (domain.depth !== 0) continue;
    branches.push([domain.title]);
    for (const main of domain.skills ?? []) if (main.depth === 1) branches.push([domain.title, main.title]);
  }
  return branches;
}
