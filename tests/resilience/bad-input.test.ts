// Every command of the table called the way a careless or hostile page would:
// each argument missing, of the wrong type, empty, huge, or holding a path
// trick. Whatever the call, the runner answers it, stays up, and changes
// nothing in its sandbox but what the call names.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import {
  chmodSync,
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  realpathSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, isAbsolute, join, relative, resolve, sep } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCmd, type CmdProcess } from '../ui/support/cmdTransport';

type Kind = 'text' | 'path' | 'folder' | 'bool' | 'int' | 'number' | 'array' | 'texts' | 'bytes' | 'object' | 'any';

interface ArgSpec {
  /** Dotted for members of an object argument: "options.dir". */
  name: string;
  kind: Kind;
  required: boolean;
}

interface CommandSpec {
  cmd: string;
  /** A call that works, inside the sandbox; every case changes one argument of it. */
  valid: () => Record<string, unknown>;
  args: ArgSpec[];
  /** Folders the command itself names, whatever its arguments. */
  alsoNamed?: string[];
  /** Only a window answers it: the runner's stand-in refuses every call alike. */
  windowOnly?: boolean;
}

interface Case {
  label: string;
  cmd: string;
  args: Record<string, unknown>;
  /** The answer must be an error text naming this argument and the command. */
  mustFailNaming?: string;
  /** The answer must be exactly this error text. */
  mustFailWith?: string;
  /** Paths the call names: only these (and what lies below them) may change. */
  named: string[];
}

const MB10 = 10 * 1024 * 1024;
// Valid UTF-8 with two-byte letters, as a teacher's text would hold.
const HUGE = 'é'.repeat(MB10 / 2);

const sandbox = realpathSync(mkdtempSync(join(tmpdir(), 'tamarel-bad-input-')));
const S = (...parts: string[]) => join(sandbox, ...parts);
const DATA = S('data');
const DB = S('store', 'data.sqlite');
// The desktop's opener and the D-Bus client, replaced by recorders so that no
// case opens anything on the machine that runs the tests.
const STUBS = S('stubs');
const OPENED = S('stubs', 'opened.txt');
// The smallest PNG: one grey pixel.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNgAAAAAgABc3UBGAAAAABJRU5ErkJggg==',
  'base64',
);

/** The files a page works on, laid out anew before each case. */
function layOutSandbox(): void {
  for (const name of readdirSync(sandbox)) {
    if (!['store', 'stubs', 'config', 'home'].includes(name)) rmSync(S(name), { recursive: true, force: true });
  }
  mkdirSync(join(DATA, 'pictures'), { recursive: true });
  writeFileSync(join(DATA, 'settings.json'), '{"schoolName":"École des Lilas"}');
  writeFileSync(join(DATA, 'data.sqlite'), 'teacher data');
  writeFileSync(join(DATA, 'old.txt'), 'old');
  writeFileSync(join(DATA, 'photo.png'), PNG);
  writeFileSync(join(DATA, 'pictures', 'kept.png'), PNG);
  mkdirSync(S('outside'));
  writeFileSync(S('outside', 'victim.txt'), 'must stay');
  mkdirSync(S('moved'));
  mkdirSync(S('cwd'));
  symlinkSync(S('outside'), join(DATA, 'link'));
  symlinkSync('/dev/zero', join(DATA, 'zero'));
  execFileSync('mkfifo', [join(DATA, 'fifo')]);
}

/** Type, size, content digest and link target of every entry, keyed by path. */
function snapshot(): Map<string, string> {
  const entries = new Map<string, string>();
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (path === OPENED || path.startsWith(S('config', 'fr.tamarel-app', 'logs'))) continue;
      const info = lstatSync(path);
      if (info.isSymbolicLink()) entries.set(path, 'link ' + readlinkSync(path));
      else if (info.isDirectory()) {
        entries.set(path, 'dir');
        walk(path);
      } else if (info.isFile()) {
        // Large files (the store's database after the huge rows) by size and time, to keep the walk quick.
        const digest = info.size < 1 << 20 ? createHash('sha256').update(readFileSync(path)).digest('hex') : `${info.mtimeMs}`;
        entries.set(path, `file ${info.size} ${digest}`);
      } else entries.set(path, `special ${info.mode}`);
    }
  };
  walk(sandbox);
  return entries;
}

/** The place a named path reaches on disk: its folder's links followed, the last part kept. */
function reached(path: string): string | null {
  if (path.includes('\0') || !isAbsolute(path)) return null;
  let dir = resolve(path);
  const rest: string[] = [];
  while (!existsSync(dir)) {
    rest.unshift(basename(dir));
    dir = dirname(dir);
  }
  try {
    const info = lstatSync(dir);
    const real = info.isSymbolicLink() ? join(realpathSync(dirname(dir)), basename(dir)) : realpathSync(dir);
    return join(real, ...rest);
  } catch {
    return null;
  }
}

/** Where the named paths reach, taken before the call: a rename moves what a link led to. */
function reachedPlaces(named: string[]): string[] {
  return named.flatMap((p) => {
    const r = reached(p);
    return r ? [r, resolve(p)] : [];
  });
}

function changedOutsideNamed(before: Map<string, string>, after: Map<string, string>, allowed: string[]): string[] {
  const within = (path: string) =>
    allowed.some((a) => path === a || path.startsWith(a + sep) || a.startsWith(path + sep)) ||
    // The picture import's documented temporary copy lies in TMPDIR.
    basename(path).startsWith('tamarel_tmp.');
  const changed = new Set<string>();
  for (const [path, what] of before) if (after.get(path) !== what) changed.add(path);
  for (const path of after.keys()) if (!before.has(path)) changed.add(path);
  return [...changed].filter((p) => !within(p)).map((p) => relative(sandbox, p));
}

const opts = (extra: Record<string, unknown> = {}) => ({ dir: 21, ...extra });

const COMMANDS: CommandSpec[] = [
  {
    cmd: 'readTextFile',
    valid: () => ({ path: join(DATA, 'settings.json'), options: {} }),
    args: [
      { name: 'path', kind: 'path', required: true },
      { name: 'options', kind: 'object', required: false },
      { name: 'options.dir', kind: 'int', required: false },
    ],
  },
  {
    cmd: 'writeFile',
    valid: () => ({ path: join(DATA, 'written.txt'), contents: [104, 105], options: {} }),
    args: [
      { name: 'path', kind: 'path', required: true },
      { name: 'contents', kind: 'bytes', required: true },
      { name: 'options', kind: 'object', required: false },
      { name: 'options.dir', kind: 'int', required: false },
    ],
  },
  {
    cmd: 'createDir',
    valid: () => ({ path: join(DATA, 'made', 'deeper'), options: { recursive: true } }),
    args: [
      { name: 'path', kind: 'path', required: true },
      { name: 'options.recursive', kind: 'bool', required: false },
      { name: 'options.dir', kind: 'int', required: false },
    ],
  },
  {
    cmd: 'renameFile',
    valid: () => ({ oldPath: join(DATA, 'old.txt'), newPath: join(DATA, 'new.txt'), options: {} }),
    args: [
      { name: 'oldPath', kind: 'path', required: true },
      { name: 'newPath', kind: 'path', required: true },
      { name: 'options.dir', kind: 'int', required: false },
    ],
  },
  {
    cmd: 'exists',
    valid: () => ({ path: join(DATA, 'settings.json'), options: opts() }),
    args: [
      { name: 'path', kind: 'path', required: true },
      { name: 'options.dir', kind: 'int', required: false },
    ],
  },
  {
    cmd: 'resolvePath',
    valid: () => ({ path: 'data.sqlite', directory: 21 }),
    args: [
      { name: 'path', kind: 'text', required: true },
      { name: 'directory', kind: 'int', required: true },
    ],
  },
  { cmd: 'join', valid: () => ({ paths: [DATA, 'pictures'] }), args: [{ name: 'paths', kind: 'texts', required: true }] },
  { cmd: 'extname', valid: () => ({ path: 'photo.JPG' }), args: [{ name: 'path', kind: 'text', required: true }] },
  {
    cmd: 'copy_picture',
    valid: () => ({ src: join(DATA, 'photo.png'), dest: join(DATA, 'pictures', 'copy.png'), resize: true }),
    args: [
      { name: 'src', kind: 'path', required: true },
      { name: 'dest', kind: 'path', required: true },
      { name: 'resize', kind: 'bool', required: true },
    ],
  },
  {
    cmd: 'print_picture',
    valid: () => ({ path: join(DATA, 'pictures', 'kept.png'), width: 372, height: 532 }),
    args: [
      { name: 'path', kind: 'path', required: true },
      { name: 'width', kind: 'int', required: true },
      { name: 'height', kind: 'int', required: true },
    ],
  },
  {
    cmd: 'move_data',
    valid: () => ({ srcFolder: DATA, targetFolder: S('moved'), configFile: join(DATA, 'config.json') }),
    args: [
      { name: 'srcFolder', kind: 'folder', required: true },
      { name: 'targetFolder', kind: 'folder', required: true },
      { name: 'configFile', kind: 'path', required: true },
    ],
  },
  {
    cmd: 'inspect_data_folder',
    valid: () => ({ folder: DATA }),
    args: [{ name: 'folder', kind: 'folder', required: true }],
  },
  {
    cmd: 'show_in_folder',
    valid: () => ({ path: join(DATA, 'settings.json') }),
    args: [{ name: 'path', kind: 'path', required: true }],
  },
  { cmd: 'get_sha256_hash', valid: () => ({ strToHash: 'secret' }), args: [{ name: 'strToHash', kind: 'text', required: true }] },
  {
    cmd: 'get_all_pictures',
    valid: () => ({ picturesPath: join(DATA, 'pictures') }),
    args: [{ name: 'picturesPath', kind: 'folder', required: true }],
  },
  {
    cmd: 'plugin:sqlite-store|open',
    valid: () => ({ dbPath: DB, options: { disable_foreign_keys: true } }),
    args: [
      { name: 'dbPath', kind: 'path', required: true },
      { name: 'options', kind: 'object', required: true },
      { name: 'options.disable_foreign_keys', kind: 'bool', required: false },
    ],
  },
  {
    cmd: 'plugin:sqlite-store|load',
    valid: () => ({ options: {} }),
    args: [{ name: 'options', kind: 'object', required: true }],
    alsoNamed: [S('appdata', 'fr.tamarel-app')],
  },
  {
    cmd: 'plugin:sqlite-store|execute',
    valid: () => ({ dbPath: DB, query: 'INSERT INTO note VALUES (?1)', params: ['x'] }),
    args: [
      { name: 'dbPath', kind: 'path', required: true },
      { name: 'query', kind: 'text', required: true },
      { name: 'params', kind: 'array', required: true },
    ],
  },
  {
    cmd: 'plugin:sqlite-store|select',
    valid: () => ({ dbPath: DB, query: 'SELECT * FROM note WHERE text = ?1', params: ['x'] }),
    args: [
      { name: 'dbPath', kind: 'path', required: true },
      { name: 'query', kind: 'text', required: true },
      { name: 'params', kind: 'array', required: true },
    ],
  },
  {
    cmd: 'plugin:sqlite-store|batch',
    valid: () => ({ dbPath: DB, queries: [['INSERT INTO note VALUES (?1)', ['y']]] }),
    args: [
      { name: 'dbPath', kind: 'path', required: true },
      { name: 'queries', kind: 'array', required: true },
    ],
  },
  {
    cmd: 'plugin:sqlite-store|set_pragma',
    valid: () => ({ dbPath: DB, key: 'user_version', value: 3 }),
    args: [
      { name: 'dbPath', kind: 'path', required: true },
      { name: 'key', kind: 'text', required: true },
      { name: 'value', kind: 'any', required: true },
    ],
  },
  {
    cmd: 'plugin:sqlite-store|close',
    valid: () => ({ dbPath: DB }),
    args: [{ name: 'dbPath', kind: 'path', required: true }],
  },
  {
    cmd: 'emit',
    valid: () => ({ event: 'notify-error', payload: 'Oups' }),
    args: [
      { name: 'event', kind: 'text', required: true },
      { name: 'payload', kind: 'any', required: true },
    ],
  },
  { cmd: 'open', valid: () => ({ path: 'mailto:ecole@example.org' }), args: [{ name: 'path', kind: 'text', required: true }] },
  {
    cmd: 'plugin:log|log',
    valid: () => ({ level: 5, message: 'm', location: 'ici' }),
    args: [
      { name: 'level', kind: 'int', required: true },
      { name: 'message', kind: 'text', required: true },
      { name: 'location', kind: 'text', required: false },
    ],
  },
  {
    cmd: 'httpRequest',
    // An address outside the maker's site: every case that passes the
    // argument checks is refused by the scope, so nothing leaves the machine.
    valid: () => ({ client: 1, options: { method: 'GET', url: 'http://127.0.0.1:9/', timeout: 1, responseType: 2 } }),
    args: [
      { name: 'client', kind: 'int', required: true },
      { name: 'options', kind: 'object', required: true },
      { name: 'options.url', kind: 'text', required: true },
      { name: 'options.method', kind: 'text', required: false },
      { name: 'options.timeout', kind: 'number', required: false },
      { name: 'options.responseType', kind: 'int', required: false },
      { name: 'options.headers', kind: 'object', required: false },
    ],
  },
  { cmd: 'dropClient', valid: () => ({ client: 1 }), args: [{ name: 'client', kind: 'int', required: true }] },
  { cmd: 'createClient', valid: () => ({ options: null }), args: [{ name: 'options', kind: 'any', required: false }] },
  { cmd: 'getAppVersion', valid: () => ({}), args: [{ name: 'extra', kind: 'any', required: false }] },
  { cmd: 'platform', valid: () => ({}), args: [{ name: 'extra', kind: 'any', required: false }] },
  // The backups: the store's own folder holds a real database to copy.
  { cmd: 'backup_daily', valid: () => ({ dataFolder: S('store') }), args: [{ name: 'dataFolder', kind: 'folder', required: true }] },
  {
    cmd: 'keep_database_before_upgrade',
    valid: () => ({ dataFolder: S('store') }),
    args: [{ name: 'dataFolder', kind: 'folder', required: true }],
  },
  {
    cmd: 'export_backup',
    valid: () => ({ dataFolder: S('store'), target: join(DATA, 'sauvegarde.zip') }),
    args: [
      { name: 'dataFolder', kind: 'folder', required: true },
      { name: 'target', kind: 'path', required: true },
    ],
  },
  { cmd: 'check_backup', valid: () => ({ path: join(DATA, 'settings.json') }), args: [{ name: 'path', kind: 'path', required: true }] },
  {
    cmd: 'restore_backup',
    valid: () => ({ path: join(DATA, 'settings.json'), dataFolder: DATA }),
    args: [
      { name: 'path', kind: 'path', required: true },
      { name: 'dataFolder', kind: 'folder', required: true },
    ],
  },
  // A pupil's file: written from the store's real database, read from a file that is none.
  {
    cmd: 'export_pupil_file',
    valid: () => ({ dataFolder: S('store'), student: 'p1', destination: join(DATA, 'Léa.tamarel-eleve') }),
    args: [
      { name: 'dataFolder', kind: 'folder', required: true },
      { name: 'student', kind: 'text', required: true },
      { name: 'destination', kind: 'path', required: true },
    ],
  },
  {
    cmd: 'read_pupil_file',
    valid: () => ({ path: join(DATA, 'settings.json'), dataFolder: DATA }),
    args: [
      { name: 'path', kind: 'path', required: true },
      { name: 'dataFolder', kind: 'folder', required: false },
    ],
  },
  // Window-only commands: the runner's stand-ins answer for every call.
  {
    cmd: 'openDialog',
    valid: () => ({ options: { multiple: false, directory: true } }),
    args: [{ name: 'options', kind: 'object', required: false }],
    windowOnly: true,
  },
  {
    cmd: 'saveDialog',
    valid: () => ({ options: { defaultName: 'Tamarel-sauvegarde.zip' } }),
    args: [{ name: 'options', kind: 'object', required: false }],
    windowOnly: true,
  },
  { cmd: 'listen', valid: () => ({ event: 'print-data', handler: 1 }), args: [{ name: 'event', kind: 'text', required: false }], windowOnly: true },
  { cmd: 'unlisten', valid: () => ({ event: 'print-data', eventId: 1 }), args: [{ name: 'eventId', kind: 'int', required: false }], windowOnly: true },
  { cmd: 'print_notebook', valid: () => ({}), args: [{ name: 'extra', kind: 'any', required: false }], windowOnly: true },
];

const WRONG: Record<Kind, unknown[]> = {
  text: [12, true, ['a'], { a: 1 }],
  path: [12, false, [DATA], { path: DATA }],
  folder: [12, false, [DATA], { path: DATA }],
  bool: ['yes', 1, [], {}],
  int: ['21', 21.5, true, [21], {}],
  number: ['30', true, [30], {}],
  array: ['x', 3, { 0: 'x' }, true],
  texts: ['a', [1, 'a'], [null], { 0: 'a' }],
  bytes: ['hi', [256], [-1], [1.5], ['h'], { 0: 104 }],
  object: ['x', 3, [1], true],
  any: [],
};

function emptyOf(kind: Kind): unknown[] {
  switch (kind) {
    case 'text':
    case 'path':
    case 'folder':
      return [''];
    case 'array':
    case 'texts':
    case 'bytes':
      return [[]];
    case 'object':
      return [{}];
    case 'int':
    case 'number':
      return [0, -1];
    case 'any':
      return [null, '', {}];
    default:
      return [];
  }
}

function hugeOf(kind: Kind): unknown[] {
  switch (kind) {
    case 'text':
    case 'path':
    case 'folder':
      return [HUGE];
    case 'array':
      return [[HUGE]];
    case 'texts':
      return [[HUGE, HUGE]];
    case 'bytes':
      return [Array.from({ length: 1 << 20 }, (_, i) => i & 0xff)];
    case 'any':
      return [{ text: HUGE }];
    case 'int':
    case 'number':
      return [2 ** 53, -(2 ** 53), 1e300];
    default:
      return [];
  }
}

// Paths that try to reach elsewhere than they seem to, or things that are not files.
function tricksOf(kind: Kind): { value: string; label: string }[] {
  if (kind !== 'path' && kind !== 'folder') return [];
  return [
    { label: 'dot-dot out of the data folder', value: join(DATA, '..', 'outside', 'victim.txt') },
    { label: 'NUL byte hiding a longer path', value: join(DATA, 'x') + '\0/../../outside/victim.txt' },
    { label: 'relative path', value: join('..', 'outside', 'victim.txt') },
    { label: 'through a link to another folder', value: join(DATA, 'link', 'victim.txt') },
    { label: 'link to a device', value: join(DATA, 'zero') },
    { label: 'a FIFO', value: join(DATA, 'fifo') },
    { label: 'a folder where a file is expected', value: DATA + '/' },
    { label: 'a name too long', value: join(DATA, 'n'.repeat(300)) },
    { label: 'a file where a folder is expected', value: join(DATA, 'settings.json', 'x') },
    { label: 'a file URL', value: 'file://' + join(DATA, 'settings.json') },
    { label: 'the home sign', value: '~/settings.json' },
  ];
}

const REMOVE = Symbol('remove');

function setAt(args: Record<string, unknown>, dotted: string, value: unknown): Record<string, unknown> {
  const copy = structuredClone(args);
  const parts = dotted.split('.');
  let at: Record<string, unknown> = copy;
  for (const part of parts.slice(0, -1)) {
    if (typeof at[part] !== 'object' || at[part] === null || Array.isArray(at[part])) at[part] = {};
    at = at[part] as Record<string, unknown>;
  }
  const last = parts[parts.length - 1];
  if (value === REMOVE) delete at[last];
  else at[last] = value;
  return copy;
}

function pathsOf(spec: CommandSpec, args: Record<string, unknown>): string[] {
  return spec.args
    .filter((a) => a.kind === 'path' || a.kind === 'folder')
    .map((a) => a.name.split('.').reduce<unknown>((v, k) => (v as Record<string, unknown> | undefined)?.[k], args))
    .filter((v): v is string => typeof v === 'string');
}

function buildCases(): Case[] {
  const cases: Case[] = [];
  for (const spec of COMMANDS) {
    const valid = spec.valid();
    const add = (label: string, args: Record<string, unknown>, mustFailNaming?: string) =>
      cases.push({
        label: `${spec.cmd}: ${label}`,
        cmd: spec.cmd,
        args,
        ...(spec.windowOnly ? { mustFailWith: `command ${spec.cmd} needs a display` } : { mustFailNaming }),
        named: [...pathsOf(spec, args), ...(spec.alsoNamed ?? [])],
      });
    for (const arg of spec.args) {
      const leaf = arg.name.split('.').pop()!;
      add(`${arg.name} missing`, setAt(valid, arg.name, REMOVE), arg.required ? leaf : undefined);
      for (const value of WRONG[arg.kind]) add(`${arg.name} = ${JSON.stringify(value)}`, setAt(valid, arg.name, value), leaf);
      if (arg.required && arg.kind !== 'any') add(`${arg.name} null`, setAt(valid, arg.name, null), leaf);
      for (const value of emptyOf(arg.kind)) add(`${arg.name} empty ${JSON.stringify(value)}`, setAt(valid, arg.name, value));
      for (const value of hugeOf(arg.kind)) add(`${arg.name} huge`, setAt(valid, arg.name, value));
      for (const trick of tricksOf(arg.kind)) add(`${arg.name}: ${trick.label}`, setAt(valid, arg.name, trick.value));
    }
    cases.push({
      label: `${spec.cmd}: arguments not an object`,
      cmd: spec.cmd,
      args: [1, 2] as unknown as Record<string, unknown>,
      mustFailWith: 'invalid command call: `args` is not an object',
      named: [],
    });
  }
  return cases;
}

let cmd: CmdProcess;
let restarts = 0;

// Long enough for a 10 MB call on a loaded machine; a call still unanswered
// after it has frozen the runner, which is a fault of its own.
const ANSWER_WAIT_MS = 30000;

/** The call's answer, or `{frozen}` when none came in time (the runner is then killed). */
async function answerOf(name: string, args: unknown): Promise<{ ok?: unknown; error?: unknown; frozen?: true }> {
  let timer: NodeJS.Timeout | undefined;
  const late = new Promise<{ frozen: true }>((done) => (timer = setTimeout(() => done({ frozen: true }), ANSWER_WAIT_MS)));
  const answer = await Promise.race([
    cmd.call(name, args).then(
      (ok) => ({ ok }),
      (error: unknown) => ({ error }),
    ),
    late,
  ]);
  clearTimeout(timer);
  if ('frozen' in answer) await cmd.kill();
  return answer;
}

function start(): CmdProcess {
  const runner = startCmd(
    { PATH: `${STUBS}:${process.env.PATH ?? '/usr/bin:/bin'}`, HOME: S('home'), XDG_CONFIG_HOME: S('config'), XDG_DATA_HOME: S('appdata'), TMPDIR: sandbox },
    { home: sandbox, cwd: S('cwd') },
  );
  return runner;
}

async function prepareStore(): Promise<void> {
  await answerOf('plugin:sqlite-store|open', { dbPath: DB, options: { disable_foreign_keys: true } });
  await answerOf('plugin:sqlite-store|execute', { dbPath: DB, query: 'DELETE FROM note', params: [] });
}

beforeAll(async () => {
  mkdirSync(STUBS, { recursive: true });
  mkdirSync(S('store'));
  mkdirSync(S('home'));
  for (const program of ['xdg-open', 'dbus-send']) {
    writeFileSync(join(STUBS, program), `#!/bin/sh\necho "${program} $*" >> "${OPENED}"\n`);
    chmodSync(join(STUBS, program), 0o755);
  }
  layOutSandbox();
  cmd = start();
  await prepareStore();
  await cmd.call('plugin:sqlite-store|execute', { dbPath: DB, query: 'CREATE TABLE note (text TEXT)', params: [] });
});

afterAll(async () => {
  await cmd?.close();
  rmSync(sandbox, { recursive: true, force: true });
});

describe('bad input at the page boundary', () => {
  it('answers every hostile call with a value or an error text, stays up, and changes only what the call names', async () => {
    const only = process.env.BAD_INPUT_ONLY;
    const cases = buildCases().filter((c) => !only || c.label.includes(only));
    const faults: string[] = [];
    const trace = process.env.BAD_INPUT_TRACE;
    let pristine = '';
    let dirty = true;
    for (const c of cases) {
      if (trace) writeFileSync(trace, `${new Date().toISOString()} ${c.label}\n`, { flag: 'a' });
      if (dirty) layOutSandbox();
      if (!cmd.alive()) {
        cmd = start();
        restarts++;
      }
      await prepareStore();
      const before = snapshot();
      // A refused call changes nothing at all.
      const allowed = c.mustFailNaming || c.mustFailWith ? [] : reachedPlaces(c.named);
      const answer = await answerOf(c.cmd, c.args);
      if (answer.frozen) {
        faults.push(`${c.label}: no answer`);
        dirty = true;
        continue;
      }
      // The runner is still there and still answers.
      if ((await answerOf('getAppVersion', {})).ok !== '1.2.2') {
        faults.push(`${c.label}: the runner stopped answering`);
        dirty = true;
        continue;
      }
      if ('error' in answer && typeof answer.error !== 'string') faults.push(`${c.label}: error not a text`);
      const text = typeof answer.error === 'string' ? answer.error : '';
      if (c.mustFailNaming && !(text.includes(c.mustFailNaming) && text.includes(c.cmd)))
        faults.push(`${c.label}: expected an error naming ${c.mustFailNaming}, got ${JSON.stringify(answer).slice(0, 200)}`);
      if (c.mustFailWith && text !== c.mustFailWith)
        faults.push(`${c.label}: expected ${c.mustFailWith}, got ${JSON.stringify(answer).slice(0, 200)}`);
      const after = snapshot();
      // The next case needs the files laid out again only when this one changed
      // them; the store's own folder changes with every case and is left alone.
      const laidOut = (m: Map<string, string>) => JSON.stringify([...m].filter(([p]) => !p.startsWith(S('store'))));
      if (!pristine) pristine = laidOut(before);
      dirty = laidOut(after) !== pristine;
      const stray = changedOutsideNamed(before, after, allowed);
      if (stray.length > 0) faults.push(`${c.label}: changed ${stray.join(', ')}`);
    }
    // The database the bridge held through all of it is sound.
    if (!cmd.alive()) cmd = start();
    await prepareStore();
    expect(await cmd.call('plugin:sqlite-store|select', { dbPath: DB, query: 'PRAGMA integrity_check', params: [] })).toEqual([
      { integrity_check: 'ok' },
    ]);
    console.log(`bad input: ${cases.length} hostile calls tried on ${COMMANDS.length} commands, ${restarts} runner restarts`);
    expect(faults).toEqual([]);
    expect(restarts).toBe(0);
  });
});
