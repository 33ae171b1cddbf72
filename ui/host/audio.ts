// Sound notes, recorded from the microphone or imported, all kept as Ogg/Opus
// under the data folder's "sons". Every call rejects with the host's French
// error text, as every call on the channel does.
import { convertFileSrc } from './asset';
import { listen, type UnlistenFn } from './events';
import { invoke } from './transport';

/** The directory of the data folder that holds the notes. */
export const SOUNDS_DIRECTORY = 'sons';

/** The longest note, in seconds: the host stops by itself there. */
export const MAX_RECORDING_SECONDS = 180;

/** A finished note: its path relative to the data folder ("sons/<uuid>.ogg") and its length. */
export interface AudioNote {
  path: string;
  seconds: number;
}

/** The loudness while recording, about ten times a second. */
export interface AudioLevel {
  /** Peak of the last tenth of a second, linear, from 0 (silence) to 1. */
  level: number;
  /** Recorded so far. */
  seconds: number;
}

/** Carries `AudioLevel` to the window that started the recording. */
export const AUDIO_LEVEL_EVENT = 'audio-level';

/** Carries the `AudioNote` the host finished by itself at MAX_RECORDING_SECONDS. */
export const AUDIO_RECORDING_ENDED_EVENT = 'audio-recording-ended';

/**
 * Starts recording the default microphone into a temporary file of
 * `dataFolder`'s "sons". Fails with "Aucun micro n'est disponible." when no
 * source starts, or when a recording already runs.
 */
export async function startAudioRecording(dataFolder: string): Promise<void> {
  await invoke('start_audio_recording', { folder: dataFolder });
}

/** Ends the recording; the note is whole on disk under its final name when this resolves. */
export function stopAudioRecording(): Promise<AudioNote> {
  return invoke<AudioNote>('stop_audio_recording');
}

/** Ends the recording and removes what it wrote. */
export async function cancelAudioRecording(): Promise<void> {
  await invoke('cancel_audio_recording');
}

/**
 * Converts a sound file (m4a, mp3, wav, ogg, opus…) into a new note of
 * `dataFolder`'s "sons"; `src` is only read. Fails with a French text
 * ("Ce fichier n'est pas un son." among them), leaving nothing behind.
 */
export function importAudio(src: string, dataFolder: string): Promise<AudioNote> {
  return invoke<AudioNote>('import_audio', { src, folder: dataFolder });
}

/** Calls `handler` with each level of the recording this window started. */
export function listenAudioLevel(handler: (level: AudioLevel) => void): Promise<UnlistenFn> {
  return listen<AudioLevel>(AUDIO_LEVEL_EVENT, (event) => handler(event.payload));
}

/** Calls `handler` when the host ended a recording at its length limit. */
export function listenAudioRecordingEnded(handler: (note: AudioNote) => void): Promise<UnlistenFn> {
  return listen<AudioNote>(AUDIO_RECORDING_ENDED_EVENT, (event) => handler(event.payload));
}

/**
 * An object URL an `<audio>` element can play for the note at `absolutePath`.
 * The element cannot load the asset scheme itself, but fetch() can; the caller
 * frees the URL with `URL.revokeObjectURL` once done with it.
 */
export async function audioObjectUrl(absolutePath: string): Promise<string> {
  const response = await fetch(convertFileSrc(absolutePath));
  if (!response.ok) throw `Le son ne peut pas être lu (${response.status}).`;
  return URL.createObjectURL(await response.blob());
}

const AUDIO_FILTER = { name: 'Sons', extensions: ['m4a', 'mp3', 'wav', 'ogg', 'opus', 'aac', 'webm', 'flac'] };

/** Asks the teacher for one sound file; null when the chooser was cancelled. */
export async function chooseAudioFile(): Promise<string | null> {
  const answer = await invoke<string | null>('openDialog', { options: { filters: [AUDIO_FILTER] } });
  return typeof answer === 'string' && answer !== '' ? answer : null;
}
