import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { getAppVersion, openAddress, platform } from '@ui/host/process';
import { setTransport } from '@ui/host/transport';
import { CMD_BINARY, startCmd, type CmdProcess } from '../support/cmdTransport';

let cmd: CmdProcess;
let bin: string;
let opened: string;

beforeAll(() => {
  // A stand-in desktop opener first on PATH, recording what it receives.
  bin = mkdtempSync(join(tmpdir(), 'tamarel-opener-'));
  opened = join(bin, 'opened');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  cmd = startCmd({ PATH: `${bin}:${process.env.PATH ?? '/usr/bin:/bin'}` });
  setTransport(cmd);
});
afterAll(async () => {
  await cmd.close();
  rmSync(bin, { recursive: true, force: true });
});

describe('process services through the real host', () => {
  it('answers the version and the platform', async () => {
    expect(await getAppVersion()).toBe('1.2.2');
    expect(await platform()).toBe('linux');
  });

  it('hands an allowed address to the desktop opener unchanged', async () => {
    await openAddress('https://www.tamarel-app.fr/aide?q=a b');
    await vi.waitFor(() => expect(existsSync(opened) && readFileSync(opened, 'utf8')).toBe('https://www.tamarel-app.fr/aide?q=a b\n'));
  });

  it('refuses other addresses', async () => {
    for (const address of ['file:///etc/passwd', 'https://a', 'javascript:alert(1)']) {
      await expect(openAddress(address)).rejects.toMatch(/not allowed/);
    }
  });
});

describe('relaunch', () => {
  it('ends the running instance and leaves a new one serving the same channel', async () => {
    const home = mkdtempSync(join(tmpdir(), 'tamarel-relaunch-'));
    mkdirSync(join(home, 'config'));
    // bash holds the input open across the relaunch (Node closes a child's
    // input as soon as that child exits), reports when the first instance
    // has ended, then waits for the input to end.
    const script = 'exec 3< <(cat); "$1" <&3; echo "{\\"exited\\": $?}"; wait $!';
    const shell = spawn('bash', ['-c', script, 'bash', CMD_BINARY], {
      env: { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: home, XDG_CONFIG_HOME: join(home, 'config') },
      stdio: 'pipe',
    });
    const lines: unknown[] = [];
    createInterface({ input: shell.stdout }).on('line', (line) => {
      if (line.startsWith('{')) lines.push(JSON.parse(line));
    });
    const closed = new Promise<void>((done) => shell.on('close', () => done()));

    shell.stdin.write(JSON.stringify({ id: 1, cmd: 'relaunch', args: {} }) + '\n');
    await vi.waitFor(() => expect(lines).toContainEqual({ exited: 0 }), { timeout: 10000 });
    shell.stdin.write(JSON.stringify({ id: 2, cmd: 'getAppVersion', args: {} }) + '\n');
    await vi.waitFor(() => expect(lines).toContainEqual({ id: 2, ok: '1.2.2' }), { timeout: 10000 });
    // The relaunch call itself is never answered: its instance is gone.
    expect(lines.filter((l) => (l as { id?: number }).id === 1)).toEqual([]);
    shell.stdin.end();
    await closed;
    rmSync(home, { recursive: true, force: true });
  });
});
