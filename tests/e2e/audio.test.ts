// Sound notes on the real program, the microphone stood in for by a test
// tone (TAMAREL_AUDIO_SOURCE=test) and the file chooser by its seam: a note
// recorded on a pupil's result lands as a whole Ogg/Opus file in "sons" with
// its path in the stored result, plays on the page, goes with its bin and
// comes back with "Annuler", and is marked in the printed booklet; wav and m4a files are imported and play; a text
// file named .mp3 is refused in French.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { SMALL_MODEL } from '../fixtures/smallModel';
import { startApp, waitFor, type RunningApp } from './support/app';
import { actUntil, click, clickUntil, openPupil, quote } from './support/interact';
import { openProgramDatabase, preparedHome, shot, shown, texts, type ProgramDatabase } from './support/page';
import { openPrintWindow } from './support/print';
import { homeLeft } from './support/relaunch';

let app: RunningApp | null = null;
let db: ProgramDatabase | null = null;
afterEach(async () => {
  await app?.stop();
  await db?.close();
  app = null;
  db = null;
});

/**
 * The length of an Ogg/Opus file from its own pages: the last page's
 * granule position, less the pre-skip its head declares, at 48 kHz. Null
 * when the file is not Ogg/Opus.
 */
function opusSeconds(path: string): number | null {
  const bytes = readFileSync(path);
  if (bytes.subarray(0, 4).toString('latin1') !== 'OggS') return null;
  const head = bytes.indexOf('OpusHead', 0, 'latin1');
  if (head < 0) return null;
  const preSkip = bytes.readUInt16LE(head + 10);
  const last = bytes.lastIndexOf('OggS', bytes.length - 1, 'latin1');
  return Number(bytes.readBigInt64LE(last + 6) - BigInt(preSkip)) / 48000;
}

/** A mono 16-bit wav of a 440 Hz tone. */
function writeWav(path: string, seconds: number, rate = 44100): void {
  const samples = Math.round(seconds * rate);
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write('RIFF', 0, 'latin1');
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write('WAVEfmt ', 8, 'latin1');
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36, 'latin1');
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++) wav.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  writeFileSync(path, wav);
}

/** Whether this machine's GStreamer reads and writes AAC, as a phone's m4a needs. */
function hasAac(): boolean {
  try {
    execFileSync('gst-inspect-1.0', ['avdec_aac'], { stdio: 'ignore' });
    execFileSync('gst-inspect-1.0', ['avenc_aac'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/** A short m4a as a phone writes it: AAC in an MP4 container. */
function writeM4a(path: string): void {
  execFileSync('gst-launch-1.0', [
    '-q', 'audiotestsrc', 'num-buffers=100', '!', 'audioconvert', '!', 'avenc_aac', '!', 'mp4mux', '!', 'filesink', `location=${path}`,
  ]);
}

const notification = (message: string) =>
  `//div[contains(@class,'q-notification')][.//div[contains(@class,'q-notification__message')][normalize-space(.)=${quote(message)}]]`;
const notified = async (a: RunningApp, message: string) => a.browser.$(notification(message)).isExisting();

const treeRow = (a: RunningApp, title: string) =>
  a.browser.$(`//div[contains(@class,'q-tree__node-header')][.//span[normalize-space(.)=${quote(title)}]]`);

/** Opens the pupil's result on "Parler", through the tree as a teacher does. */
async function openResult(a: RunningApp, pupil: string): Promise<void> {
  await openPupil(a, pupil);
  const parler = `//div[contains(@class,'q-tree__node-header')][.//span[normalize-space(.)='Parler']]`;
  // The tree draws a level once its parent is open; a click lost on a loaded machine is made again.
  for (const [title, below] of [
    ['Langage', 'Oral'],
    ['Oral', 'Parler'],
  ]) {
    await actUntil(
      async () => {
        const arrow = treeRow(a, title).$('.q-tree__arrow');
        await arrow.waitForClickable({ timeout: 20000 });
        await arrow.click();
      },
      () => treeRow(a, below).isDisplayed(),
      `"${title}" open`,
    );
  }
  await clickUntil(a, parler, () => a.browser.$('.skill-form-card .audio-note').isDisplayed(), 'the result of "Parler"');
}

/** The stored result of `pupil` on "Parler". */
async function storedResult(database: ProgramDatabase, pupil: string): Promise<Record<string, unknown>> {
  const [row] = await database.select<{ data: string }>(
    `SELECT student_skill.data FROM student_skill JOIN student ON student.id = student_skill.student
      WHERE student.name = ?1 AND student_skill.id = (SELECT id FROM classroom_skill WHERE title = 'Parler')`,
    [pupil],
  );
  return JSON.parse(row.data) as Record<string, unknown>;
}

/** The labels of the buttons matching `selector`, as written (the page draws them in capitals, after their icon). */
const labels = (a: RunningApp, selector: string) =>
  a.browser.execute((s: string) => [...document.querySelectorAll(`${s} .block`)].map((e) => e.textContent?.trim()), selector);

/** The messages of the notifications on screen. */
const notifications = (a: RunningApp) =>
  a.browser.execute(() => [...document.querySelectorAll('.q-notification__message')].map((e) => e.textContent?.trim()));

/** Plays the note shown and waits until the element has played some of it. */
async function playsOnPage(a: RunningApp): Promise<void> {
  try {
    await waitFor(
      async () => a.browser.execute(() => (document.querySelector('.audio-note-audio') as HTMLAudioElement | null)?.src.startsWith('blob:') === true),
      'the note loaded',
    );
  } catch (e) {
    throw new Error(`${String(e)}; notifications: ${JSON.stringify(await notifications(a))}`, { cause: e });
  }
  await clickUntil(
    a,
    '.audio-note-play',
    async () => (await texts(a, '.audio-note-play')).join().toLowerCase().includes('pause'),
    '"Lecture" playing',
  );
  await waitFor(
    async () => a.browser.execute(() => ((document.querySelector('.audio-note-audio') as HTMLAudioElement | null)?.currentTime ?? 0) > 0.3),
    'the element playing the note',
  );
}

async function classroomHome(): Promise<string> {
  return preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const id = await database.createClassroom('Les Grands', 2025, SMALL_MODEL);
    for (const name of ['Léa', 'Tom', 'Zoé']) await database.createStudent(id, name);
  });
}

it('records a 3-second note on a result, keeps it as Ogg/Opus in "sons", plays it, and gives it back after its bin', async () => {
  const home = await classroomHome();
  app = await startApp({ TAMAREL_AUDIO_SOURCE: 'test' }, home);
  const a = app;
  db = await openProgramDatabase(a);
  const database = db;
  await openResult(a, 'Léa');
  expect(await labels(a, '.audio-note-record')).toEqual(['Enregistrer un son']);
  expect(await labels(a, '.audio-note-import')).toEqual(['Importer un son']);

  await clickUntil(a, '.audio-note-record', () => a.browser.$('.audio-note-stop').isExisting(), 'the recording');
  // The host's own clock, not the test's: stopped once it has counted three seconds.
  await waitFor(async () => /^0:0[3-9] \/ 3:00$/.test((await texts(a, '.audio-note-clock')).join()), 'three seconds recorded');
  await shot(a, 'audio-recording.png');
  await click(a, '.audio-note-stop');
  await shown(a, '.audio-note-play');

  const result = await storedResult(database, 'Léa');
  expect(result.audio).toMatch(/^sons\/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.ogg$/);
  const sons = join(a.configDir, 'sons');
  expect(readdirSync(sons)).toEqual([String(result.audio).slice('sons/'.length)]);
  const seconds = opusSeconds(join(a.configDir, String(result.audio)));
  // At least what the clock showed; the click that stops it may come a little later on a loaded machine.
  expect(seconds).toBeGreaterThanOrEqual(2.9);
  expect(seconds).toBeLessThan(20);

  await playsOnPage(a);
  await shot(a, 'audio-playing.png');

  // The bin: the result loses the note, the file stays; "Annuler" gives it back.
  const note = String(result.audio);
  await clickUntil(a, '.audio-note-delete', async () => !(await storedResult(database, 'Léa')).audio, 'the note removed from the result');
  expect(existsSync(join(a.configDir, note))).toBe(true);
  await waitFor(() => notified(a, 'Son retiré'), 'the notification');
  await click(a, `${notification('Son retiré')}//button[contains(@class,'undo-action')]`);
  await waitFor(async () => (await storedResult(database, 'Léa')).audio === note, 'the note back in the result');
  await waitFor(() => notified(a, 'Son remis'), 'the undo told');
  await shown(a, '.audio-note-play');

  // Validated, the result is printed with the mark that tells families to ask for the note.
  await clickUntil(a, '.skill-valid', async () => (await storedResult(database, 'Léa')).valid === true, 'the result validated');
  await openPrintWindow(a);
  await waitFor(async () => (await texts(a, '#content .audio-mark')).join() === '♪ note sonore', 'the mark in the booklet');
  await a.browser.$('#content .audio-mark').scrollIntoView({ block: 'center' });
  await shot(a, 'audio-booklet-mark.png');
});

it('imports a wav and a phone`s m4a as Ogg/Opus notes that play, and refuses a text file named .mp3 in French', async () => {
  const home = await classroomHome();
  const phone = join(home, 'Téléphone');
  mkdirSync(phone);
  const imports: { pupil: string; file: string }[] = [{ pupil: 'Léa', file: join(phone, 'comptine.wav') }];
  writeWav(imports[0].file, 2);
  if (hasAac()) {
    imports.push({ pupil: 'Tom', file: join(phone, 'poésie.m4a') });
    writeM4a(imports[1].file);
  }
  // The chooser's seam answers one path per run of the program.
  for (const { pupil, file } of imports) {
    app = await startApp({ TAMAREL_DIALOG_ANSWER: file }, home);
    const a = app;
    db = await openProgramDatabase(a);
    const database = db;
    await openResult(a, pupil);
    await clickUntil(a, '.audio-note-import', async () => !!(await storedResult(database, pupil)).audio, `${file} imported`);
    const note = String((await storedResult(database, pupil)).audio);
    expect(note).toMatch(/^sons\/[0-9a-f-]{36}\.ogg$/);
    const seconds = opusSeconds(join(a.configDir, note));
    expect(seconds, file).toBeGreaterThan(1.5);
    expect(seconds, file).toBeLessThan(2.5);
    await playsOnPage(a);
    await shot(a, `audio-import-${pupil}.png`);
    await app.stop();
    await db.close();
    app = null;
    db = null;
    // The next start on this home would otherwise hand its window to this instance and leave.
    await homeLeft(home);
  }

  const text = join(phone, 'pas un son.mp3');
  writeFileSync(text, 'Ceci est une liste de courses, pas une chanson.\n');
  app = await startApp({ TAMAREL_DIALOG_ANSWER: text }, home);
  const a = app;
  db = await openProgramDatabase(a);
  const database = db;
  const before = readdirSync(join(a.configDir, 'sons')).sort();
  await openResult(a, 'Zoé');
  await clickUntil(a, '.audio-note-import', () => notified(a, "Ce fichier n'est pas un son."), 'the French refusal');
  await shot(a, 'audio-import-refused.png');
  expect((await storedResult(database, 'Zoé')).audio ?? '').toBe('');
  expect(readdirSync(join(a.configDir, 'sons')).sort()).toEqual(before);
  expect(await a.browser.$('.audio-note-import').isExisting()).toBe(true);
});
