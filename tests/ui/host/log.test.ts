import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { log, logError, type LogLevel } from '@ui/host/log';
import { setTransport } from '@ui/host/transport';
import { startCmd, type CmdProcess } from '../support/cmdTransport';

let cmd: CmdProcess;
let logFile: string;

beforeAll(() => {
  cmd = startCmd();
  setTransport(cmd);
  logFile = join(cmd.env.XDG_CONFIG_HOME, 'fr.tamarel-app', 'logs', 'Tamarel.log');
});
afterAll(() => cmd.close());

const records = () => readFileSync(logFile, 'utf8').split('\n').filter(Boolean);

describe('log through the real host', () => {
  it('writes one dated record per call, target from the location else "webview"', async () => {
    await logError('Problème dans la création du répertoire de base.');
    await log(3, 'ouvert', 'ui/data/Database.ts');
    await vi.waitFor(() => expect(records()).toHaveLength(2));
    const [first, second] = records();
    expect(first).toMatch(/^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[ERROR\]\[webview\] Problème dans la création du répertoire de base\.$/);
    expect(second).toMatch(/\]\[INFO\]\[ui\/data\/Database\.ts\] ouvert$/);
  });

  it('rejects a level outside 1 to 5', async () => {
    await expect(log(9 as LogLevel, 'x')).rejects.toMatch(/level/);
  });
});
