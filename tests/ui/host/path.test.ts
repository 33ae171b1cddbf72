import { dirname, join as nodeJoin } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BaseDirectory } from '@ui/host/fs';
import { appConfigDir, extname, join, resolvePath, resolveResource, sep } from '@ui/host/path';
import { setTransport } from '@ui/host/transport';
import { CMD_BINARY, startCmd, type CmdProcess } from '../support/cmdTransport';

let cmd: CmdProcess;

beforeAll(() => {
  cmd = startCmd();
  setTransport(cmd);
});
afterAll(() => cmd.close());

describe('path services through the real host', () => {
  it('gives the configuration directory with a final separator', async () => {
    expect(await appConfigDir()).toBe(nodeJoin(cmd.env.XDG_CONFIG_HOME, 'fr.tamarel-app') + '/');
    expect(await resolvePath('config.json', BaseDirectory.AppConfig)).toBe(
      nodeJoin(cmd.env.XDG_CONFIG_HOME, 'fr.tamarel-app', 'config.json'),
    );
  });

  it('keeps resource names inside the resource directory', async () => {
    const resources = dirname(CMD_BINARY);
    expect(await resolveResource('../public/classroom.jpg')).toBe(`${resources}/_up_/public/classroom.jpg`);
    expect(await resolveResource('/etc/x')).toBe(`${resources}/_root_/etc/x`);
  });

  it.each([
    [['/data/', 'data.sqlite'], '/data/data.sqlite'],
    [['/data', 'data.sqlite'], '/data/data.sqlite'],
    [['/data/', 'pictures', 'a b.jpg'], '/data/pictures/a b.jpg'],
  ])('joins %j with one separator', async (parts, expected) => {
    expect(await join(...parts)).toBe(expected);
  });

  it.each([
    ['/home/me/dessin.jpeg', 'jpeg'],
    ['/home/me/DESSIN.JPG', 'JPG'],
  ])('answers the extension of %s', async (path, expected) => {
    expect(await extname(path)).toBe(expected);
  });

  it('rejects a name without extension with the host text', async () => {
    await expect(extname('/home/me/dessin')).rejects.toBe("Couldn't get the extension of the file");
  });

  it('uses "/" as separator', () => {
    expect(sep).toBe('/');
  });
});
