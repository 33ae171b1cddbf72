// The command runner killed with SIGKILL, as a power cut would stop the
// program, in the middle of the writes a teacher's day makes: a 30-pupil
// classroom created from a full model, a burst of result saves, settings and
// configuration rewritten again and again. After every kill the data folder
// is opened afresh and must hold a sound database, whole pupils, every save
// that was acknowledged, and JSON files that parse.
//
// The moments of the kills come from a seeded generator, spread over the
// length of the same work measured uninterrupted in this run, so a failure
// can be replayed with its seed (CRASH_SEED) on a machine of any speed.
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Database } from '@ui/data/Database';
import { models } from '@ui/data/models';
import type { SkillResult } from '@ui/data/types';
import { setTransport } from '@ui/host/transport';
import { writeTextFile } from '@ui/host/fs';
import { createStudents } from '@ui/views/classroom/studentList';
import { startCmd, type CmdProcess } from '../ui/support/cmdTransport';
import { seeded } from '../fixtures/seeded';

type Row = Record<string, unknown>;

const SEED = Number(process.env.CRASH_SEED ?? 20261215);
const ROUNDS = Number(process.env.CRASH_ROUNDS ?? 12);
const PUPILS = 30;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const homes: string[] = [];
let kills = 0;

afterAll(() => {
  console.log(`crash: ${kills} kills survived (seed ${SEED})`);
  for (const home of homes) rmSync(home, { recursive: true, force: true });
});

/** A data folder that outlives the runners started on it, one after the other. */
class Folder {
  readonly home = mkdtempSync(join(tmpdir(), 'tamarel-crash-'));
  readonly db = join(this.home, 'data.sqlite');
  cmd: CmdProcess | null = null;

  constructor() {
    homes.push(this.home);
  }

  /** A new runner on the folder, the database opened as the program opens it. */
  async start(): Promise<CmdProcess> {
    const cmd = startCmd({}, { home: this.home });
    this.cmd = cmd;
    setTransport(cmd);
    await cmd.call('plugin:sqlite-store|open', { dbPath: this.db, options: { disable_foreign_keys: true } });
    return cmd;
  }

  select(query: string, params: unknown[] = []): Promise<Row[]> {
    return this.cmd!.call('plugin:sqlite-store|select', { dbPath: this.db, query, params }) as Promise<Row[]>;
  }

  /** Kills the runner after `ms` while `work` runs, and lets the work's failures go. */
  async killDuring(work: () => Promise<unknown>, ms: number): Promise<void> {
    const running = work().catch(() => undefined);
    await sleep(ms);
    await this.cmd!.kill();
    await running;
    kills++;
  }

  async integrity(): Promise<string> {
    const rows = await this.select('PRAGMA integrity_check');
    return rows.map((r) => String(r.integrity_check)).join('; ');
  }
}

async function timed(work: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await work();
  return performance.now() - start;
}

describe('killed in the middle of writes', () => {
  // One teacher's data folder for the database cases: the data layer keeps
  // one database for the whole page, as in the program.
  let folder: Folder;
  let database: Database;
  beforeAll(async () => {
    folder = new Folder();
    await folder.start();
    await Database.initPath(folder.home);
    database = await Database.get();
    await database.createSchema();
  });

  it('a 30-pupil classroom creation leaves the database sound and each pupil with all of its skills or none', async () => {
    const random = seeded(SEED);
    const model = models['Grande section'];
    const names = Array.from({ length: PUPILS }, (_, i) => `Élève ${i + 1}`);
    const create = async () => {
      const classroom = await database.createClassroom('Grande section A', 2026, model);
      await createStudents(database, classroom, names);
    };
    // The length of one creation, measured on this machine now.
    const span = await timed(create);
    const treeSize = Number((await folder.select('SELECT count(*) AS n FROM classroom_skill'))[0].n);
    expect(treeSize).toBeGreaterThan(50);

    let cut = 0;
    for (let round = 0; round < ROUNDS; round++) {
      await folder.killDuring(create, random() * span * 1.1);
      await folder.start();
      expect(await folder.integrity(), `round ${round}`).toBe('ok');
      // A classroom's tree is one transaction: whole or absent.
      const trees = await folder.select('SELECT c.id, count(s.id) AS n FROM classroom c LEFT JOIN classroom_skill s ON s.classroom = c.id GROUP BY c.id');
      for (const tree of trees) expect([0, treeSize], `classroom tree, round ${round}`).toContain(Number(tree.n));
      // A pupil's copy is one transaction too: all of the classroom's rows, or none.
      const copies = await folder.select(
        `SELECT p.id, (SELECT count(*) FROM student_skill k WHERE k.student = p.id) AS copied,
                (SELECT count(*) FROM classroom_skill s WHERE s.classroom = p.classroom) AS tree
           FROM student p`,
      );
      for (const copy of copies) expect([0, Number(copy.tree)], `pupil ${String(copy.id)}, round ${round}`).toContain(Number(copy.copied));
      cut += copies.filter((c) => Number(c.copied) === 0).length;
    }
    // Proof that kills landed in the middle of the work, not around it.
    console.log(`crash: ${cut} pupils found created but not yet copied after the kills`);
    // The folder is still usable: one more creation runs to its end.
    await create();
    expect(await folder.integrity()).toBe('ok');
  });

  it('a burst of result saves keeps every save that was acknowledged', async () => {
    const random = seeded(SEED + 1);
    const classroom = await database.createClassroom('Moyenne section', 2026, models['Moyenne section']);
    await createStudents(database, classroom, ['Anna', 'Bilal', 'Chloé', 'Dylan']);
    // Every skill (depth 2) of every pupil: one row per save of a burst.
    const cells = (
      await folder.select(
        'SELECT k.student, k.id FROM student_skill k JOIN student p ON p.id = k.student WHERE p.classroom = ?1 AND k.depth = 2 ORDER BY k.student, k.id',
        [classroom],
      )
    ).map((r) => ({
      student: String(r.student),
      skill: String(r.id),
    }));
    expect(cells.length).toBeGreaterThan(200);

    // As the pupil page saves: one UPDATE per change, sent without waiting.
    let burst = 0;
    let acknowledged: { cell: (typeof cells)[number]; result: SkillResult }[] = [];
    const save = async () => {
      burst++;
      const saves = cells.slice(0, 200).map((cell, i) => {
        const result: SkillResult = { comment: `salve ${burst}, note ${i}`, obtainingMonth: 'Mars', valid: i % 2 === 0, picture: '' };
        return database.updateStudentSkillOptions(cell.student, cell.skill, result).then(() => acknowledged.push({ cell, result }));
      });
      await Promise.all(saves);
    };
    const span = await timed(save);

    for (let round = 0; round < ROUNDS; round++) {
      acknowledged = [];
      await folder.killDuring(save, random() * span * 1.1);
      await folder.start();
      expect(await folder.integrity(), `round ${round}`).toBe('ok');
      for (const { cell, result } of acknowledged) {
        const [row] = await folder.select('SELECT data FROM student_skill WHERE student = ?1 AND id = ?2', [cell.student, cell.skill]);
        expect(JSON.parse(String(row.data)), `round ${round}`).toEqual(result);
      }
    }
    await folder.cmd!.close();
  });

  it('settings and configuration rewritten again and again always parse, holding one of the versions written', async () => {
    const random = seeded(SEED + 2);
    const files = new Folder();
    await files.start();
    const settingsPath = join(files.home, 'settings.json');
    const configPath = join(files.home, 'config.json');
    // Records of different lengths, so that a torn write would show.
    const record = (n: number) => JSON.stringify({ schoolName: `École ${n} ` + 'des Lilas '.repeat((n * 37) % 2000), password: String(n).repeat(64).slice(0, 64) });
    const config = (n: number) => JSON.stringify({ dataPath: join(files.home, `dossier ${n}`.repeat((n % 20) + 1)) + '/' });
    const written = { settings: new Set<string>(), config: new Set<string>() };
    let counter = 0;
    const rewrite = async () => {
      // As the shell does on every change: whole files, not waited for one by one.
      const writes: Promise<void>[] = [];
      for (let i = 0; i < 60; i++) {
        const n = counter++;
        written.settings.add(record(n));
        written.config.add(config(n));
        writes.push(writeTextFile(settingsPath, record(n)), writeTextFile(configPath, config(n)));
      }
      await Promise.all(writes);
    };
    const span = await timed(rewrite);

    let strays = 0;
    for (let round = 0; round < ROUNDS; round++) {
      await files.killDuring(rewrite, random() * span * 1.1);
      for (const [path, versions] of [
        [settingsPath, written.settings],
        [configPath, written.config],
      ] as const) {
        const text = readFileSync(path, 'utf8');
        expect(() => JSON.parse(text), `${path}, round ${round}`).not.toThrow();
        expect(versions.has(text), `${path} holds a version written, round ${round}`).toBe(true);
      }
      const left = readdirSync(files.home).filter((n) => !['settings.json', 'config.json', 'data.sqlite', 'config', 'data', 'logs'].includes(n));
      strays = left.length;
      if (left.length) console.log('crash: left beside the settings:', left.join(', '));
      await files.start();
    }
    console.log(`crash: ${strays} unfinished temporary files left beside the settings after ${ROUNDS} kills`);
    await files.cmd!.close();
  });
});
