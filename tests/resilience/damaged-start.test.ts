// Each file the start-up reads, damaged each way a disk or a careless copy
// damages files: garbage, empty, cut in the middle, scrambled in the middle
// at its full size, unreadable. Whatever the
// damage, the start either completes or stops with its French message, and
// nothing that held the teacher's data is lost: a damaged file stays where
// it was or is kept, byte for byte, under a dated name beside it.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, onTestFinished, test, vi } from 'vitest';
import { startCmd } from '../ui/support/cmdTransport';
import { MemoryConfigStore } from '../ui/support/memoryConfigStore';
import { damage, type Damage } from '../fixtures/damage';
import { lastingMessages, shownMessages } from '../ui/data/support';

type FileName = 'config.json' | 'settings.json' | 'data.json' | 'data.sqlite';

// Root reads every file whatever its permissions: the unreadable cases
// cannot be made there, and are skipped with that reason.
const AS_ROOT = process.getuid?.() === 0;

/** A teacher's data folder (apart from the configuration directory) as a year of work leaves it. */
async function teacherFolder(): Promise<{ configHome: string; appDir: string; folder: string }> {
  vi.resetModules();
  const cmd = startCmd();
  const configHome = cmd.env.XDG_CONFIG_HOME;
  const appDir = join(configHome, 'fr.tamarel-app');
  const folder = mkdtempSync(join(tmpdir(), 'tamarel-teacher-'));
  mkdirSync(appDir, { recursive: true });
  writeFileSync(join(appDir, 'config.json'), JSON.stringify({ dataPath: folder + '/' }));
  try {
    (await import('@ui/host/transport')).setTransport(cmd);
    const { loadConfig } = await import('@ui/data/config');
    const { Database } = await import('@ui/data/Database');
    const { defaultSettings } = await import('@ui/data/constants');
    await loadConfig(new MemoryConfigStore(defaultSettings()));
    const database = await Database.get();
    const classroom = await database.createClassroom('Grande section', 2026, (await import('@ui/data/models')).models['Grande section']);
    for (const name of ['Léa', 'Hugo', 'Inès']) await database.createStudent(classroom, name);
    writeFileSync(join(folder, 'settings.json'), JSON.stringify({ ...defaultSettings(), schoolName: 'École des Lilas', password: 'A'.repeat(64) }));
    mkdirSync(join(folder, 'pictures'), { recursive: true });
    writeFileSync(join(folder, 'pictures', 'dessin.png'), 'png bytes');
  } finally {
    await cmd.close();
  }
  return { configHome, appDir, folder };
}

/** Every file under a folder with its bytes. */
function contents(folder: string): Map<string, Buffer> {
  const out = new Map<string, Buffer>();
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (name === 'logs') continue;
      if (statSync(path).isDirectory()) walk(path);
      else out.set(path, AS_ROOT || (statSync(path).mode & 0o400) !== 0 ? readFileSync(path) : Buffer.from('<unreadable>'));
    }
  };
  walk(folder);
  return out;
}

const FILES: FileName[] = ['config.json', 'settings.json', 'data.json', 'data.sqlite'];
const DAMAGES: Damage[] = ['garbage', 'empty', 'cut', 'scrambled', 'unreadable'];
const cases = FILES.flatMap((file) => DAMAGES.map((how) => ({ file, how })));

// The messages the data layer gives at start; any other text shown is a fault.
const FRENCH = /^(Le fichier |Impossible d'initialiser la configuration$|Problème )/;

describe('damaged files at start', () => {
  test.for(cases)('$file $how: the start completes or stops with a French message, and no data is lost', async ({ file, how }, { skip }) => {
    if (how === 'unreadable' && AS_ROOT) skip('running as root: permissions do not stop reading');
    const { configHome, appDir, folder } = await teacherFolder();
    // data.json is read only by a folder without a database: an older version's.
    if (file === 'data.json') execFileSync('rm', [join(folder, 'data.sqlite')]);
    const path = file === 'config.json' ? join(appDir, file) : join(folder, file);
    damage(path, how);
    const damagedBytes = AS_ROOT || how !== 'unreadable' ? readFileSync(path) : null;
    const before = contents(folder);

    vi.resetModules();
    const cmd = startCmd({ XDG_CONFIG_HOME: configHome });
    onTestFinished(() => cmd.close());
    (await import('@ui/host/transport')).setTransport(cmd);
    const { loadConfig } = await import('@ui/data/config');
    const { defaultSettings } = await import('@ui/data/constants');
    const outcome = await loadConfig(new MemoryConfigStore(defaultSettings())).then(
      () => 'started',
      (e: unknown) => (e instanceof Error ? e.message : String(e)),
    );
    expect(['started', "Impossible d'initialiser la configuration"]).toContain(outcome);
    // Background writes of the start (the default settings) have had their time.
    await new Promise((r) => setTimeout(r, 300));
    for (const message of [...shownMessages(cmd), ...lastingMessages(cmd)]) expect(message).toMatch(FRENCH);
    if (outcome !== 'started') expect(shownMessages(cmd).length + lastingMessages(cmd).length).toBeGreaterThan(0);
    // A damaged database is reported at start, before anything writes to it.
    if (file === 'data.sqlite' && how !== 'empty') expect(lastingMessages(cmd).length).toBeGreaterThan(0);

    // Every file of the teacher's folder is still there with its bytes, or,
    // for the damaged one, kept under a dated name beside it.
    const after = contents(folder);
    for (const [p, bytes] of before) {
      if (p === path) continue;
      expect(after.get(p)?.equals(bytes), `${p} unchanged`).toBe(true);
    }
    // (An empty data.sqlite is a new database: it gets the schema.)
    if (file !== 'config.json' && damagedBytes && !(file === 'data.sqlite' && how === 'empty')) {
      const keptAside = [...after].some(([p, bytes]) => (p === path || p.startsWith(path + '.endommagé-')) && bytes.equals(damagedBytes));
      expect(keptAside, `${file} kept`).toBe(true);
    }
    // A damaged database is never replaced by an empty one.
    if (file === 'data.sqlite' && how !== 'empty') expect(readFileSync(path).equals(damagedBytes!)).toBe(true);
    if (file === 'config.json' && damagedBytes) {
      const kept = readdirSync(appDir).filter((n) => n.startsWith('config.json.endommagé-'));
      expect(kept.map((n) => readFileSync(join(appDir, n)).equals(damagedBytes))).toContain(true);
    }
  });
});
