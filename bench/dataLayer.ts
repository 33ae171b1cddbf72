// The measured steps of the data-layer benchmarks, each run in a session of
// its own: a command runner started on a home, the data layer started on it
// as at a program start. The runner imports this module afresh for every
// session (the data layer keeps one database per page, as the program does).
// Every statement a step sends can be recorded, so that the reference can
// replay exactly those statements with the SQLite C API.
import { loadClassGrid } from '../ui/data/classGrid';
import { cancelDailyBackup, loadConfig } from '../ui/data/config';
import { defaultSettings } from '../ui/data/constants';
import { Database } from '../ui/data/Database';
import { models } from '../ui/data/models';
import * as statistics from '../ui/data/statistics';
import type { SkillNode, SkillResult, SkillsModel } from '../ui/data/types';
import { setTransport, type Transport } from '../ui/host/transport';
import { columnCount, domainColumns, frenchOrder, rowCount } from '../ui/views/classroom/gridRules';
import { createStudents, splitStudentNames } from '../ui/views/classroom/studentList';
import { createPrintBooklet } from '../tests/fixtures/printBooklet';
import { startCmd } from '../tests/ui/support/cmdTransport';
import { MemoryConfigStore } from '../tests/ui/support/memoryConfigStore';
import { ARCHIVED_YEARS, fillSchoolYears, MODEL, PUPILS, type GeneratedFolder } from './tenYears';

const LIST = Array.from({ length: PUPILS }, (_, i) => `Élève ${String(i + 1).padStart(2, '0')}`).join('\r\n') + '\r\n';

export interface RecordedCall {
  query: string;
  params: unknown[];
  select: boolean;
}

interface Session {
  database: Database;
  dataPath: string;
  /** Statements sent while `recording` is true. */
  calls: RecordedCall[];
  recording: boolean;
  close(): Promise<void>;
}

async function startOn(home: string): Promise<Session> {
  const cmd = startCmd({ HOME: home, XDG_CONFIG_HOME: `${home}/config`, XDG_DATA_HOME: `${home}/data`, TMPDIR: home });
  const session: Session = {
    database: undefined as unknown as Database,
    dataPath: '',
    calls: [],
    recording: false,
    close: () => cmd.close(),
  };
  const recorder: Transport = {
    invoke(name, argsJson) {
      if (session.recording && (name.endsWith('|execute') || name.endsWith('|select'))) {
        const args = JSON.parse(argsJson) as { query: string; params: unknown[] };
        session.calls.push({ query: args.query, params: args.params, select: name.endsWith('|select') });
      }
      return cmd.invoke(name, argsJson);
    },
  };
  setTransport(recorder);
  const store = new MemoryConfigStore(defaultSettings());
  await loadConfig(store);
  // The program's daily copy would share the store's queue with what is measured.
  cancelDailyBackup();
  session.database = await Database.get();
  session.dataPath = store.dataPath;
  return session;
}

async function within<T>(home: string, work: (session: Session) => Promise<T>): Promise<T> {
  const session = await startOn(home);
  try {
    return await work(session);
  } finally {
    await session.close();
  }
}

export interface FolderInfo extends GeneratedFolder {
  dataPath: string;
  year: number;
}

/** Makes `home` a data folder of one school year, or ten with `tenYears`. */
export function makeFolder(home: string, year: number, tenYears: boolean): Promise<FolderInfo> {
  return within(home, async ({ database, dataPath }) => {
    const made = await fillSchoolYears(database, dataPath, year, tenYears ? ARCHIVED_YEARS : 0);
    return { ...made, dataPath, year };
  });
}

/** Makes `home` hold one pupil's full booklet: every skill validated, `pictures` of them with a photo. */
export function makePrintFolder(home: string, pictures: number): Promise<void> {
  return within(home, async ({ database, dataPath }) => {
    await createPrintBooklet(database, dataPath, { pictures });
  });
}

/** The pupils of the class booklets' figure, in the order of the class list. */
export const classPupilName = (rank: number) => `Élève ${String(rank + 1).padStart(2, '0')}`;

/**
 * Makes `home` hold one classroom of `pupils` pupils, each with a full
 * booklet (every skill validated) and `pictures` photos of their own.
 */
export function makeClassPrintFolder(home: string, pupils: number, pictures: number): Promise<void> {
  return within(home, async ({ database, dataPath }) => {
    let classroomId: string | undefined;
    for (let rank = 0; rank < pupils; rank++) {
      const made = await createPrintBooklet(database, dataPath, { pictures, studentName: classPupilName(rank), classroomId, pictureStem: `pupil${rank}` });
      classroomId = made.classroomId;
    }
  });
}

/**
 * The largest booklet a teacher may print: a model of `skills` skills (the
 * "Grande section" tree repeated, its copies told apart by their titles),
 * every one validated, `pictures` of them with a photo.
 */
export function makeBigPrintFolder(home: string, skills: number, pictures: number): Promise<void> {
  const base = models[MODEL];
  const domains: SkillsModel['skills'] = [];
  let left = skills;
  for (let copy = 1; left > 0; copy++) {
    for (const domain of base.skills) {
      const mains = [];
      for (const main of domain.skills ?? []) {
        const taken = (main.skills ?? []).slice(0, left);
        left -= taken.length;
        if (taken.length > 0) mains.push({ title: `${main.title} (${copy})`, skills: taken.map((s) => ({ title: `${s.title} (${copy})` })) });
      }
      if (mains.length > 0) domains.push({ ...domain, title: `${domain.title} (${copy})`, skills: mains });
    }
  }
  return within(home, async ({ database, dataPath }) => {
    await createPrintBooklet(database, dataPath, { pictures, model: { title: `${skills} compétences`, skills: domains } });
  });
}

export interface Timed {
  ms: number;
  calls: RecordedCall[];
}

async function timed(session: Session, work: () => Promise<unknown>): Promise<Timed> {
  session.calls = [];
  session.recording = true;
  const start = performance.now();
  await work();
  const ms = performance.now() - start;
  session.recording = false;
  return { ms, calls: session.calls };
}

/**
 * A "Grande section" classroom created and a pasted list of 30 pupils added
 * the way the creation dialog and the list dialog add them.
 */
export function timeClassroomCreation(home: string, year: number): Promise<Timed> {
  return within(home, async (session) => {
    let classroom = '';
    const result = await timed(session, async () => {
      classroom = await session.database.createClassroom(MODEL, year + 1, models[MODEL]);
      await createStudents(session.database, classroom, splitStudentNames(LIST));
    });
    const created = await session.database.getStudents(classroom);
    if (created.length !== PUPILS) throw new Error(`${created.length} pupils created instead of ${PUPILS}`);
    return result;
  });
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/**
 * Medians of `rounds` runs of each everyday operation on the current
 * classroom: a pupil's tree opened, a skill added to the whole class, and
 * the three statistics queries.
 */
export function timeOperations(home: string, folder: FolderInfo, rounds: number): Promise<Record<string, number>> {
  return within(home, async (session) => {
    const { database } = session;
    const classroom = folder.current.id;
    const tree = await database.getClassroomSkillsTree(classroom);
    const mainSkill = (tree[0].skills as SkillNode[])[0].id;
    const runs: Record<string, number[]> = {
      pupil_tree: [],
      add_skill_to_class: [],
      stats_classroom_by_month: [],
      stats_pupil_by_domain: [],
      stats_pupil_by_month: [],
    };
    for (let round = 0; round < rounds; round++) {
      const pupil = folder.current.pupils[round % folder.current.pupils.length];
      const steps: [string, () => Promise<unknown>][] = [
        ['pupil_tree', () => database.getStudentSkillsTree(pupil)],
        ['add_skill_to_class', () => database.addSkillToClassroomAndStudents(mainSkill, `Nouvelle compétence ${round}`)],
        ['stats_classroom_by_month', () => statistics.progressByDomainByMonth(classroom)],
        ['stats_pupil_by_domain', () => statistics.studentSkillsData(pupil)],
        ['stats_pupil_by_month', () => statistics.studentSkillsByMonth(pupil)],
      ];
      for (const [name, step] of steps) runs[name].push((await timed(session, step)).ms);
    }
    return Object.fromEntries(Object.entries(runs).map(([name, times]) => [name, median(times)]));
  });
}

/**
 * `count` keystrokes typed into one skill's comment, each saved whole, one
 * after the other, as the editor saves them; completes with each save's time
 * and the statements sent.
 */
export function timeKeystrokes(home: string, folder: FolderInfo, count: number): Promise<{ times: number[]; calls: RecordedCall[] }> {
  return within(home, async (session) => {
    const pupil = folder.current.pupils[0];
    const skills = await session.database.getStudentSkillsTree(pupil);
    const skill = skills.flatMap((domain) => domain.skills ?? []).flatMap((main) => main.skills ?? [])[0];
    const result: SkillResult = { comment: '', obtainingMonth: 'Octobre', valid: true, picture: '' };
    const text = 'Reconnaît les lettres de son prénom et les écrit seul, ';
    const times: number[] = [];
    const calls: RecordedCall[] = [];
    for (let i = 0; i < count; i++) {
      result.comment += text[i % text.length];
      const save = await timed(session, () => session.database.updateStudentSkillOptions(pupil, skill.id, result));
      times.push(save.ms);
      calls.push(...save.calls);
    }
    return { times, calls };
  });
}

/**
 * The class grid of the current classroom opened `rounds` times, as the
 * classroom page opens it: every cell read through the bridge, then the
 * pupils put in French order and the counts of every domain made. Completes
 * with each opening's time and the statements sent.
 */
export function timeClassGrid(home: string, folder: FolderInfo, rounds: number): Promise<{ times: number[]; calls: RecordedCall[][] }> {
  return within(home, async (session) => {
    const times: number[] = [];
    const calls: RecordedCall[][] = [];
    for (let round = 0; round < rounds; round++) {
      const opened = await timed(session, async () => {
        const grid = await loadClassGrid(folder.current.id);
        const pupils = frenchOrder(grid.pupils);
        for (const domain of grid.domains) {
          const { columns } = domainColumns(domain);
          for (const column of columns) columnCount(pupils, column.id);
          for (const pupil of pupils) rowCount(pupil, columns);
        }
        if (pupils.length !== PUPILS) throw new Error(`${pupils.length} pupils in the grid instead of ${PUPILS}`);
      });
      times.push(opened.ms);
      calls.push(opened.calls);
    }
    return { times, calls };
  });
}
