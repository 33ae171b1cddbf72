import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppError, UNKNOWN_LOCATION, callerLocation } from '@ui/data/AppError';
import { LOG_LEVELS, log } from '@ui/host/log';
import { setTransport } from '@ui/host/transport';
import { startCmd, type CmdProcess } from '../support/cmdTransport';
import { expectShown, shownMessages } from './support';

describe('callerLocation', () => {
  const webkit = [
    'AppError@tamarel://localhost/assets/index.js:3:120',
    'getClassroom@tamarel://localhost/assets/index.js:9:4410',
    '@tamarel://localhost/assets/index.js:9:5000',
    'asyncFunctionResume@[native code]',
  ].join('\n');
  const v8 = [
    'Error',
    '    at new AppError (/work/ui/data/AppError.ts:60:22)',
    '    at async Database.getClassroom (/work/ui/data/Database.ts:140:11)',
    '    at /work/tests/x.test.ts:3:9',
  ].join('\n');

  test.each([
    ['a WebKit stack', webkit, 1, 'webview::getClassroom@tamarel://localhost/assets/index.js:9:4410'],
    ['a V8 stack', v8, 1, 'webview::Database.getClassroom@/work/ui/data/Database.ts:140:11'],
    ['no frame skipped', v8, 0, 'webview::new AppError@/work/ui/data/AppError.ts:60:22'],
    ['only anonymous and native frames left', webkit, 2, UNKNOWN_LOCATION],
    ['no stack', undefined, 0, UNKNOWN_LOCATION],
    ['a message with an at sign and no frame', 'Error: a@b', 0, UNKNOWN_LOCATION],
  ])('%s', (_name, stack, skip, expected) => {
    expect(callerLocation(stack, skip)).toBe(expected);
  });
});

describe('constructing an AppError', () => {
  let cmd: CmdProcess;
  beforeAll(() => {
    cmd = startCmd();
    setTransport(cmd);
  });
  afterAll(() => cmd.close());

  test('numbers the log levels as the host does', async () => {
    expect(Object.values(LOG_LEVELS)).toEqual([1, 2, 3, 4, 5]);
    for (const level of Object.values(LOG_LEVELS)) await expect(log(level, 'niveau')).resolves.toBeUndefined();
  });

  test('logs the message at level 5 with the place that raised it, and shows it', async () => {
    function checkPassword(): AppError {
      return new AppError('Mot de passe "incorrect" : réessayez.');
    }
    const error = checkPassword();
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe('AppError');
    expect(error.message).toBe('Mot de passe "incorrect" : réessayez.');
    const target = await expectShown(cmd, 'Mot de passe "incorrect" : réessayez.');
    expect(target).toMatch(/^webview::checkPassword@.*AppError\.test\.ts:\d+:\d+$/);
  });

  test('returns at once, without waiting for the host', async () => {
    let answer: () => void = () => {};
    const sent: string[] = [];
    setTransport({
      invoke(command, args) {
        sent.push(command);
        return new Promise((resolve) => {
          answer = () => resolve(cmd.invoke(command, args));
        });
      },
    });
    try {
      const error = new AppError('Sans attendre');
      expect(error.message).toBe('Sans attendre');
      await new Promise((resolve) => setTimeout(resolve, 10));
      expect(sent.sort()).toEqual(['emit', 'plugin:log|log']);
      expect(shownMessages(cmd)).not.toContain('Sans attendre');
    } finally {
      setTransport(cmd);
    }
    answer();
  });

  test('a host that fails does not turn into an unhandled failure', async () => {
    setTransport({ invoke: () => Promise.reject('host gone') });
    try {
      expect(() => new AppError('Hors ligne')).not.toThrow();
      await new Promise((resolve) => setTimeout(resolve, 20));
    } finally {
      setTransport(cmd);
    }
  });
});
