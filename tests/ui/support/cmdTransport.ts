// Runs the real command table in `build/tamarel-cmd` and talks to it over
// JSON lines, so data-layer tests exercise the real bridge and SQLite files.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import type { Transport } from '../../../ui/host/transport';

export const CMD_BINARY = process.env.TAMAREL_CMD ?? resolve(__dirname, '../../../build/tamarel-cmd');

export interface CmdProcess extends Transport {
  /** Events emitted by the commands (`{event, payload}` lines), in order. */
  events: { event: string; payload: unknown }[];
  /** The per-run home: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR live under it. */
  home: string;
  env: Record<string, string>;
  /** Sends a call without the JSON-text detour, for tests of the raw protocol. */
  call(cmd: string, args: unknown): Promise<unknown>;
  /** False once the process has ended, whatever ended it. */
  alive(): boolean;
  /** Kills the process with SIGKILL, as a power cut would stop it, and waits for its end. */
  kill(): Promise<void>;
  close(): Promise<void>;
}

export function startCmd(extraEnv: Record<string, string> = {}, options: { home?: string; cwd?: string } = {}): CmdProcess {
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'tamarel-test-'));
  const env: Record<string, string> = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    TMPDIR: home,
    ...extraEnv,
  };
  const child: ChildProcessWithoutNullStreams = spawn(CMD_BINARY, [], { env, stdio: 'pipe', cwd: options.cwd });
  const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>();
  const events: { event: string; payload: unknown }[] = [];
  let nextId = 1;
  let exited = false;
  const exit = new Promise<void>((done) =>
    child.on('exit', () => {
      exited = true;
      for (const p of pending.values()) p.reject('tamarel-cmd exited');
      pending.clear();
      done();
    }),
  );
  child.stderr.on('data', () => {});
  // A write to a runner that was just killed fails; its calls are rejected on exit.
  child.stdin.on('error', () => {});
  createInterface({ input: child.stdout }).on('line', (line) => {
    let msg: Record<string, unknown>;
    try {
      msg = JSON.parse(line);
    } catch {
      return; // debug lines of the commands share standard output
    }
    if (typeof msg.event === 'string' && !('id' in msg)) {
      events.push({ event: msg.event, payload: msg.payload });
      return;
    }
    const p = pending.get(msg.id as number);
    if (!p) return;
    pending.delete(msg.id as number);
    if ('error' in msg) p.reject(msg.error);
    else p.resolve(msg.ok);
  });

  const call = (cmd: string, args: unknown): Promise<unknown> => {
    if (exited) return Promise.reject('tamarel-cmd exited');
    const id = nextId++;
    return new Promise((res, rej) => {
      pending.set(id, { resolve: res, reject: rej });
      child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
    });
  };

  return {
    events,
    home,
    env,
    call,
    invoke: (cmd, argsJson) => call(cmd, JSON.parse(argsJson)),
    alive: () => !exited,
    async kill() {
      if (!exited) child.kill('SIGKILL');
      await exit;
    },
    async close() {
      if (!exited) child.stdin.end();
      await exit;
    },
  };
}
