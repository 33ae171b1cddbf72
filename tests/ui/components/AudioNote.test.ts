// @vitest-environment happy-dom
// The sound note field with the host's audio commands stood in for (the
// microphone, the conversion and the asset fetch), and the rest on the real
// command runner: what each stage shows, what value and "change" it gives
// back, and what a failure or a field taken away leaves.
import { flushPromises } from '@vue/test-utils';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import AudioNote from '@ui/components/AudioNote.vue';
import { clockText, meterValue } from '@ui/components/audioDisplay';
import { DataFolder } from '@ui/data/DataFolder';
import { deferred } from '../support/deferred';
import { standIn } from '../support/standIn';
import { click, errorsFromNow, pageText, useViewsFixture, until } from '../support/viewsFixture';

vi.mock('quasar', () => import('../support/quasarClient'));

const fx = useViewsFixture();

/** A page holding the field, recording the value at each "change". */
function page(initial = '') {
  const value = ref(initial);
  const changes: string[] = [];
  const shown = ref(true);
  const Page = defineComponent(() => () =>
    shown.value
      ? h(AudioNote, {
          modelValue: value.value,
          'onUpdate:modelValue': (v: string) => (value.value = v),
          onChange: () => changes.push(value.value),
        })
      : null,
  );
  return { Page, value, changes, shown };
}

let errors: () => unknown[] = () => [];
let fetched: string[] = [];
let revoked: string[] = [];
beforeEach(() => {
  errors = errorsFromNow(fx().host);
  fetched = [];
  revoked = [];
  // The asset scheme is the host's: here every note fetches as a few bytes of Ogg.
  vi.stubGlobal('fetch', async (url: string) => {
    fetched.push(url);
    return new Response(new Blob(['OggS'], { type: 'audio/ogg' }));
  });
  let made = 0;
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => `blob:note-${++made}`);
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => void revoked.push(url));
  return () => vi.unstubAllGlobals();
});

const assetOf = (relative: string) => 'asset://localhost/' + encodeURIComponent(DataFolder.getFilePath(relative));
const shows = (selector: string) => document.querySelector(selector) !== null;
const text = (selector: string) => document.querySelector(selector)?.textContent?.trim();
/** A button's label, without its icon's name. */
const label = (selector: string) => text(`${selector} .block`);

test.each([
  { seconds: 0, text: '0:00' },
  { seconds: 7.9, text: '0:07' },
  { seconds: 65.4, text: '1:05' },
  { seconds: 180, text: '3:00' },
  { seconds: Number.NaN, text: '0:00' },
  { seconds: Number.POSITIVE_INFINITY, text: '0:00' },
  { seconds: -3, text: '0:00' },
])('$seconds s reads $text', ({ seconds, text }) => {
  expect(clockText(seconds)).toBe(text);
});

test.each([
  { peak: 1, meter: 1 },
  { peak: 1.7, meter: 1 },
  { peak: 0.1, meter: 2 / 3 },
  { peak: 0.01, meter: 1 / 3 },
  { peak: 0.001, meter: 0 },
  { peak: 0.00001, meter: 0 },
  { peak: 0, meter: 0 },
  { peak: Number.NaN, meter: 0 },
])('a peak of $peak fills $meter of the meter', ({ peak, meter }) => {
  expect(meterValue(peak)).toBeCloseTo(meter, 6);
});

describe('recording', () => {
  test('start, levels and clock, then "Arrêter": the note is the value at once and is loaded for playing', async () => {
    const stopping = deferred<unknown>();
    const asked = standIn(fx().host.transport, {
      start_audio_recording: () => ({}),
      stop_audio_recording: () => stopping.promise,
    });
    const { Page, value, changes } = page();
    await fx().mount(Page);
    expect(label('.audio-note-record')).toBe('Enregistrer un son');
    expect(label('.audio-note-import')).toBe('Importer un son');

    click('.audio-note-record');
    await until(() => expect(shows('.audio-note-stop')).toBe(true));
    expect(asked('start_audio_recording')).toEqual([{ folder: DataFolder.getDataPath() }]);
    expect(text('.audio-note-clock')).toBe('0:00 / 3:00');

    fx().host.events.send('audio-level', { level: 0.1, seconds: 65.4 });
    await until(() => expect(text('.audio-note-clock')).toBe('1:05 / 3:00'));
    expect(Number(document.querySelector('.audio-note-level')?.getAttribute('aria-valuenow'))).toBeCloseTo(2 / 3, 6);
    // A peak above full scale does not overflow the meter.
    fx().host.events.send('audio-level', { level: 1.7, seconds: 66 });
    await until(() => expect(text('.audio-note-clock')).toBe('1:06 / 3:00'));
    expect(document.querySelector('.audio-note-level')?.getAttribute('aria-valuenow')).toBe('1');

    click('.audio-note-stop');
    await flushPromises();
    expect(asked('stop_audio_recording')).toHaveLength(1);
    expect(changes).toEqual([]);
    stopping.resolve({ path: 'sons/abc.ogg', seconds: 66 });

    await until(() => expect(changes).toEqual(['sons/abc.ogg']));
    expect(value.value).toBe('sons/abc.ogg');
    await until(() => expect(document.querySelector('audio')?.getAttribute('src')).toBe('blob:note-1'));
    expect(fetched).toEqual([assetOf('sons/abc.ogg')]);
    expect(label('.audio-note-play')).toBe('Lecture');
    // The meter listens no more: a late level changes nothing.
    expect(fx().host.events.listening('audio-level')).toBe(false);
    expect(fx().host.events.listening('audio-recording-ended')).toBe(false);
  });

  test('the host stopping at three minutes gives the note as "Arrêter" would, without asking to stop', async () => {
    const asked = standIn(fx().host.transport, { start_audio_recording: () => ({}) });
    const { Page, changes } = page();
    await fx().mount(Page);
    click('.audio-note-record');
    await until(() => expect(shows('.audio-note-stop')).toBe(true));
    fx().host.events.send('audio-recording-ended', { path: 'sons/long.ogg', seconds: 180 });
    await until(() => expect(changes).toEqual(['sons/long.ogg']));
    expect(asked('stop_audio_recording')).toEqual([]);
    expect(errors()).toEqual([]);
  });

  test.each([
    { name: 'no microphone', cmd: 'start_audio_recording', message: "Aucun micro n'est disponible." },
    { name: 'a failed stop', cmd: 'stop_audio_recording', message: "L'enregistrement n'a pas pu être terminé." },
  ])('$name: the host`s French text is shown, the field offers recording again and the value stays empty', async ({ cmd, message }) => {
    standIn(fx().host.transport, {
      start_audio_recording: () => ({}),
      [cmd]: () => Promise.reject(message),
    });
    const { Page, value, changes } = page();
    await fx().mount(Page);
    click('.audio-note-record');
    if (cmd === 'stop_audio_recording') {
      await until(() => expect(shows('.audio-note-stop')).toBe(true));
      click('.audio-note-stop');
    }
    await until(() => expect(errors()).toEqual([message]));
    await until(() => expect(shows('.audio-note-record')).toBe(true));
    expect(value.value).toBe('');
    expect(changes).toEqual([]);
    expect(fx().host.events.listening('audio-level')).toBe(false);
  });

  test.each([
    { stage: 'recording', cancelled: 1 },
    // The stop was asked already: nothing to cancel, but its answer has nowhere to go.
    { stage: 'stopping', cancelled: 0 },
  ])('a field taken away while $stage: the note that ends after that is not given', async ({ stage, cancelled }) => {
    const stopping = deferred<unknown>();
    const asked = standIn(fx().host.transport, {
      start_audio_recording: () => ({}),
      stop_audio_recording: () => stopping.promise,
      cancel_audio_recording: () => ({}),
    });
    const { Page, changes, shown } = page();
    await fx().mount(Page);
    click('.audio-note-record');
    await until(() => expect(shows('.audio-note-stop')).toBe(true));
    if (stage === 'stopping') {
      click('.audio-note-stop');
      await until(() => expect(asked('stop_audio_recording')).toHaveLength(1));
    }
    shown.value = false;
    await flushPromises();
    fx().host.events.send('audio-recording-ended', { path: 'sons/late.ogg', seconds: 180 });
    stopping.resolve({ path: 'sons/late.ogg', seconds: 12 });
    await fx().host.idle();
    await flushPromises();
    expect(asked('cancel_audio_recording')).toHaveLength(cancelled);
    expect(changes).toEqual([]);
  });
});

describe('importing', () => {
  test('the chosen file is converted into the data folder and becomes the value', async () => {
    const asked = standIn(fx().host.transport, {
      openDialog: () => '/home/prof/Téléphone/comptine.m4a',
      import_audio: () => ({ path: 'sons/imp.ogg', seconds: 12 }),
    });
    const { Page, value, changes } = page();
    await fx().mount(Page);
    click('.audio-note-import');
    await until(() => expect(changes).toEqual(['sons/imp.ogg']));
    expect(value.value).toBe('sons/imp.ogg');
    const [{ options }] = asked('openDialog') as { options: { filters: { extensions: string[] }[] } }[];
    expect(options.filters[0].extensions).toEqual(expect.arrayContaining(['m4a', 'mp3', 'wav', 'ogg', 'opus']));
    expect(asked('import_audio')).toEqual([{ src: '/home/prof/Téléphone/comptine.m4a', folder: DataFolder.getDataPath() }]);
  });

  test.each([
    { name: 'a cancelled chooser asks nothing more and says nothing', answer: null, failure: null, errors: [] },
    { name: 'a text file named .mp3', answer: '/tmp/notes.mp3', failure: "Ce fichier n'est pas un son.", errors: ["Ce fichier n'est pas un son."] },
  ])('$name', async ({ answer, failure, errors: shown }) => {
    const asked = standIn(fx().host.transport, {
      openDialog: () => answer,
      import_audio: () => Promise.reject(failure),
    });
    const { Page, value, changes } = page();
    await fx().mount(Page);
    click('.audio-note-import');
    await until(() => expect(asked('openDialog')).toHaveLength(1));
    await fx().host.idle();
    await flushPromises();
    expect(errors()).toEqual(shown);
    expect(asked('import_audio')).toHaveLength(answer === null ? 0 : 1);
    expect(value.value).toBe('');
    expect(changes).toEqual([]);
    expect(shows('.audio-note-import')).toBe(true);
  });
});

describe('a note shown', () => {
  test('"Lecture" plays on the click, the button and the clock follow the element', async () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    const { Page } = page('sons/n.ogg');
    await fx().mount(Page);
    await until(() => expect(document.querySelector('audio')?.getAttribute('src')).toBe('blob:note-1'));
    // Loading is not playing: the web view only plays on the teacher's click.
    expect(play).not.toHaveBeenCalled();
    const audio = document.querySelector('audio')!;
    Object.defineProperty(audio, 'duration', { value: 83, configurable: true });
    audio.dispatchEvent(new Event('loadedmetadata'));
    await flushPromises();
    expect(text('.audio-note-time')).toBe('0:00 / 1:23');

    click('.audio-note-play');
    expect(play).toHaveBeenCalledTimes(1);
    audio.dispatchEvent(new Event('play'));
    await flushPromises();
    expect(label('.audio-note-play')).toBe('Pause');
    audio.currentTime = 42;
    audio.dispatchEvent(new Event('timeupdate'));
    await flushPromises();
    expect(text('.audio-note-time')).toBe('0:42 / 1:23');
    audio.dispatchEvent(new Event('ended'));
    await flushPromises();
    expect(label('.audio-note-play')).toBe('Lecture');
  });

  test('a length the element cannot tell shows as 0:00 rather than "NaN"', async () => {
    const { Page } = page('sons/n.ogg');
    await fx().mount(Page);
    await until(() => expect(document.querySelector('audio')?.getAttribute('src')).toBe('blob:note-1'));
    const audio = document.querySelector('audio')!;
    Object.defineProperty(audio, 'duration', { value: Number.POSITIVE_INFINITY, configurable: true });
    audio.dispatchEvent(new Event('durationchange'));
    await flushPromises();
    expect(text('.audio-note-time')).toBe('0:00 / 0:00');
    expect(pageText()).not.toContain('NaN');
  });

  test('the bin empties the value and frees the loaded note; the file is left where it is', async () => {
    const { Page, value, changes } = page('sons/n.ogg');
    await fx().mount(Page);
    await until(() => expect(document.querySelector('audio')?.getAttribute('src')).toBe('blob:note-1'));
    const before = fx().host.calls.length;
    click('.audio-note-delete');
    await flushPromises();
    expect(value.value).toBe('');
    expect(changes).toEqual(['']);
    expect(revoked).toEqual(['blob:note-1']);
    expect(shows('.audio-note-record')).toBe(true);
    // Nothing reaches the host: no file is touched.
    expect(fx().host.calls.slice(before).map((c) => c.cmd)).toEqual([]);
  });

  test('a note replaced while it loads: only the last one is shown, the first one`s URL is freed', async () => {
    const first = deferred<Response>();
    vi.stubGlobal('fetch', (url: string) => {
      fetched.push(url);
      return url === assetOf('sons/a.ogg') ? first.promise : Promise.resolve(new Response(new Blob(['OggS'])));
    });
    const { Page, value } = page('sons/a.ogg');
    await fx().mount(Page);
    value.value = 'sons/b.ogg';
    await until(() => expect(document.querySelector('audio')?.getAttribute('src')).toBe('blob:note-1'));
    first.resolve(new Response(new Blob(['OggS'])));
    await until(() => expect(revoked).toEqual(['blob:note-2']));
    expect(document.querySelector('audio')?.getAttribute('src')).toBe('blob:note-1');
  });

  test('a note that cannot be fetched says so in French and still offers the bin', async () => {
    vi.stubGlobal('fetch', async () => new Response(null, { status: 404 }));
    const { Page } = page('sons/perdu.ogg');
    await fx().mount(Page);
    await until(() => expect(errors()).toEqual(['Le son ne peut pas être lu (404).']));
    expect(shows('.audio-note-delete')).toBe(true);
  });
});
