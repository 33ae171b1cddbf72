import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BaseDirectory, createDir, exists, readTextFile, renameFile, writeFile, writeTextFile } from '@ui/host/fs';
import { setTransport } from '@ui/host/transport';
import { startCmd, type CmdProcess } from '../support/cmdTransport';

let cmd: CmdProcess;
let configDir: string;

beforeAll(() => {
  cmd = startCmd();
  setTransport(cmd);
  configDir = join(cmd.env.XDG_CONFIG_HOME, 'fr.tamarel-app');
});
afterAll(() => cmd.close());

describe('file services through the real host', () => {
  it('writes text as UTF-8 and reads it back, replacing the whole file', async () => {
    const path = join(cmd.home, 'settings.json');
    const text = '{"school":"École Émile-Zola","emoji":"🖍️"}';
    await writeTextFile(path, text);
    expect(readFileSync(path, 'utf8')).toBe(text);
    expect(await readTextFile(path)).toBe(text);
    await writeTextFile(path, '{}');
    expect(readFileSync(path, 'utf8')).toBe('{}');
    expect(readdirSync(cmd.home).filter((n) => n.includes('settings'))).toEqual(['settings.json']);
  });

  it('writes raw bytes from a Uint8Array or a number array', async () => {
    const bytes = [0, 1, 127, 128, 255];
    await writeFile(join(cmd.home, 'a.bin'), new Uint8Array(bytes));
    await writeFile(join(cmd.home, 'b.bin'), bytes);
    expect([...readFileSync(join(cmd.home, 'a.bin'))]).toEqual(bytes);
    expect([...readFileSync(join(cmd.home, 'b.bin'))]).toEqual(bytes);
  });

  it('resolves relative paths against the configuration directory', async () => {
    await createDir('', { dir: BaseDirectory.AppConfig, recursive: true });
    await writeTextFile('config.json', '{"dataPath":"/x/"}', { dir: BaseDirectory.AppConfig });
    expect(readFileSync(join(configDir, 'config.json'), 'utf8')).toBe('{"dataPath":"/x/"}');
    expect(await exists('config.json', { dir: BaseDirectory.AppConfig })).toBe(true);
    await renameFile('config.json', 'config.old.json', { dir: BaseDirectory.AppConfig });
    expect(await exists('config.json', { dir: BaseDirectory.AppConfig })).toBe(false);
    expect(await readTextFile('config.old.json', { dir: BaseDirectory.AppConfig })).toBe('{"dataPath":"/x/"}');
  });

  it('rejects with the host error text and writes nothing on failure', async () => {
    const missingFolder = join(cmd.home, 'absent', 'settings.json');
    await expect(writeTextFile(missingFolder, 'x')).rejects.toMatch(/^Impossible d'écrire le fichier .* : Fichier introuvable$/);
    expect(existsSync(join(cmd.home, 'absent'))).toBe(false);
    await expect(readTextFile(join(cmd.home, 'none.json'))).rejects.toEqual(expect.any(String));
    await expect(renameFile(join(cmd.home, 'none'), join(cmd.home, 'other'))).rejects.toEqual(expect.any(String));
  });

  it('creates folders with their parents and tells what exists', async () => {
    const deep = join(cmd.home, 'Mes données', 'pictures');
    await expect(createDir(deep)).rejects.toEqual(expect.any(String));
    await createDir(deep, { recursive: true });
    await createDir(deep, { recursive: true });
    expect(await exists(deep)).toBe(true);
    mkdirSync(join(cmd.home, 'plain'));
    writeFileSync(join(cmd.home, 'plain', 'f'), '');
    expect(await exists(join(cmd.home, 'plain', 'f'))).toBe(true);
    expect(await exists(join(cmd.home, 'plain', 'g'))).toBe(false);
  });
});
