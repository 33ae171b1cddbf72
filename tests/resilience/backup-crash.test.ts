// The command runner killed with SIGKILL, as a power cut would stop the
// program, in the middle of an export to one zip and of the automatic
// backup of the day. Whatever the moment, no file stands under a final
// name unless it is whole (an export or a backup that passes every check),
// a previous export of the same name stays as it was until the new one
// replaces it, and the teacher's database is sound.
//
// The moments of the kills come from a seeded generator, spread over the
// length of the same work measured uninterrupted in this run (CRASH_SEED,
// CRASH_ROUNDS replay them).
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Database } from '@ui/data/Database';
import { models } from '@ui/data/models';
import { setTransport } from '@ui/host/transport';
import { createStudents } from '@ui/views/classroom/studentList';
import { startCmd, type CmdProcess } from '../ui/support/cmdTransport';
import { seeded } from '../fixtures/seeded';

const SEED = Number(process.env.CRASH_SEED ?? 20261215) + 19;
const ROUNDS = Math.max(3, Math.round(Number(process.env.CRASH_ROUNDS ?? 12) / 2));
const DAILY = /^data-\d{4}-\d{2}-\d{2}\.sqlite$/;
// A file staged beside its destination, which the start-up sweep recognises.
const STAGED = /^\.tamarel-[A-Za-z0-9]{6}\.part$/;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('killed in the middle of a backup', () => {
  const home = mkdtempSync(join(tmpdir(), 'tamarel-backup-crash-'));
  const db = join(home, 'data.sqlite');
  const out = join(home, 'exports');
  const target = join(out, 'Tamarel-sauvegarde.zip');
  let cmd: CmdProcess;

  /** A new runner on the folder, the database opened as the program opens it. */
  async function start(): Promise<void> {
    cmd = startCmd({}, { home });
    setTransport(cmd);
    await cmd.call('plugin:sqlite-store|open', { dbPath: db, options: { disable_foreign_keys: true } });
  }

  async function integrity(): Promise<string> {
    const rows = (await cmd.call('plugin:sqlite-store|select', { dbPath: db, query: 'PRAGMA integrity_check', params: [] })) as Record<string, unknown>[];
    return rows.map((r) => String(r.integrity_check)).join('; ');
  }

  async function killDuring(work: () => Promise<unknown>, ms: number): Promise<void> {
    const running = work().catch(() => undefined);
    await sleep(ms);
    await cmd.kill();
    await running;
  }

  async function timed(work: () => Promise<unknown>): Promise<number> {
    const begin = performance.now();
    await work();
    return performance.now() - begin;
  }

  beforeAll(async () => {
    await start();
    await Database.initPath(home);
    const database = await Database.get();
    await database.createSchema();
    const classroom = await database.createClassroom('Grande section', 2026, models['Grande section']);
    await createStudents(database, classroom, ['Anna', 'Bilal', 'Chloé', 'Dylan', 'Emma', 'Farid']);
    writeFileSync(join(home, 'settings.json'), JSON.stringify({ schoolName: 'École des Lilas' }));
    // Pictures that deflate cannot shrink, so that the export lasts long
    // enough to be cut in its middle.
    mkdirSync(join(home, 'pictures'));
    const random = seeded(SEED - 1);
    for (let i = 0; i < 24; i++) {
      const bytes = Buffer.alloc(256 * 1024);
      for (let j = 0; j < bytes.length; j++) bytes[j] = Math.floor(random() * 256);
      writeFileSync(join(home, 'pictures', `photo-${i}.jpg`), bytes);
    }
    mkdirSync(out);
  });

  afterAll(async () => {
    await cmd.close();
    rmSync(home, { recursive: true, force: true });
  });

  it('an export cut at any moment leaves the previous export or the whole new one', async () => {
    const exportOnce = () => cmd.call('export_backup', { dataFolder: home, target });
    const span = await timed(exportOnce);
    await expect(cmd.call('check_backup', { path: target })).resolves.toBe(true);
    const previous = readFileSync(target);
    const random = seeded(SEED);
    let replaced = 0;
    let strays = 0;
    for (let round = 0; round < ROUNDS; round++) {
      writeFileSync(target, previous);
      await killDuring(exportOnce, random() * span * 1.1);
      await start();
      expect(await integrity(), `round ${round}`).toBe('ok');
      const now = readFileSync(target);
      if (!now.equals(previous)) {
        replaced++;
        await expect(cmd.call('check_backup', { path: target }), `round ${round}`).resolves.toBe(true);
      }
      // Only the program's staged names beside it, which a crash may leave.
      const left = readdirSync(out).filter((n) => n !== 'Tamarel-sauvegarde.zip');
      for (const name of left) expect(name, `round ${round}`).toMatch(STAGED);
      strays += left.length;
      for (const name of left) rmSync(join(out, name));
    }
    console.log(`backup crash: ${ROUNDS} exports killed, ${replaced} had replaced the file, ${strays} temporary files left (seed ${SEED})`);
  });

  it('a daily backup cut at any moment is whole or absent', async () => {
    const backups = join(home, 'backups');
    const clear = () => {
      for (const name of readdirSync(backups)) if (DAILY.test(name)) rmSync(join(backups, name));
    };
    const backupOnce = () => cmd.call('backup_daily', { dataFolder: home });
    const span = await timed(backupOnce);
    const random = seeded(SEED + 1);
    let written = 0;
    for (let round = 0; round < ROUNDS; round++) {
      clear();
      await killDuring(backupOnce, random() * span * 1.1);
      await start();
      expect(await integrity(), `round ${round}`).toBe('ok');
      for (const name of readdirSync(backups).filter((n) => DAILY.test(n))) {
        written++;
        await expect(cmd.call('check_backup', { path: join(backups, name) }), `round ${round}`).resolves.toBe(true);
      }
      for (const name of readdirSync(backups).filter((n) => !DAILY.test(n))) {
        expect(name, `round ${round}`).toMatch(STAGED);
        rmSync(join(backups, name));
      }
    }
    console.log(`backup crash: ${ROUNDS} daily backups killed, ${written} were already whole`);
  });
});
