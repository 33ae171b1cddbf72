// The sound note wrappers against the real command runner: the argument
// names the host reads, the answers' shape and the French refusals.
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { cancelAudioRecording, importAudio, startAudioRecording, stopAudioRecording } from '@ui/host/audio';
import { setTransport } from '@ui/host/transport';
import { startCmd, type CmdProcess } from '../support/cmdTransport';

let cmd: CmdProcess;
let data: string;

beforeAll(() => {
  cmd = startCmd({ TAMAREL_AUDIO_SOURCE: 'test' });
  setTransport(cmd);
  data = join(cmd.home, 'données');
  mkdirSync(data);
});
afterAll(() => cmd.close());

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

describe('sound notes through the real host', () => {
  it('records into "sons" and answers the note with its length and levels meanwhile', async () => {
    await startAudioRecording(data);
    await expect(startAudioRecording(data)).rejects.toBe('Un enregistrement est déjà en cours.');
    await sleep(1200);
    const note = await stopAudioRecording();
    expect(note.path).toMatch(/^sons\/[0-9a-f-]{36}\.ogg$/);
    expect(note.seconds).toBeGreaterThanOrEqual(1);
    expect(readFileSync(join(data, note.path)).subarray(0, 4).toString()).toBe('OggS');
    const levels = cmd.events.filter((e) => e.event === 'audio-level');
    expect(levels.length).toBeGreaterThan(0);
    expect(levels[0].payload).toEqual({ level: expect.any(Number), seconds: expect.any(Number) });
    await expect(stopAudioRecording()).rejects.toBe("Aucun enregistrement n'est en cours.");
  });

  it('a cancelled recording leaves no file', async () => {
    const before = readdirSync(join(data, 'sons'));
    await startAudioRecording(data);
    await cancelAudioRecording();
    expect(readdirSync(join(data, 'sons'))).toEqual(before);
  });

  it('imports a sound file as a note and refuses a text named .mp3', async () => {
    const recorded = readdirSync(join(data, 'sons'))[0];
    const note = await importAudio(join(data, 'sons', recorded), data);
    expect(note.path).toMatch(/^sons\/[0-9a-f-]{36}\.ogg$/);
    expect(existsSync(join(data, note.path))).toBe(true);

    const text = join(cmd.home, 'chanson.mp3');
    writeFileSync(text, 'Une souris verte qui courait dans l’herbe\n');
    const before = readdirSync(join(data, 'sons'));
    await expect(importAudio(text, data)).rejects.toBe("Ce fichier n'est pas un son.");
    expect(readdirSync(join(data, 'sons'))).toEqual(before);
  });
});
