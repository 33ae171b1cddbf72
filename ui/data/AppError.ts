// The error that the user must see. Constructing one already logs it and
// shows it (through "notify-error", which the main window turns into a
// notification), so a caller that catches and drops it has still told the user.
import { emit } from '../host/events';
import { log, LOG_LEVELS } from '../host/log';
import { NOTIFY_ERROR_EVENT, NOTIFY_LASTING_ERROR_EVENT } from './constants';

export const UNKNOWN_LOCATION = 'webview::unknown';

interface Frame {
  /** Empty for anonymous code. */
  name: string;
  place: string;
}

// WebKit writes "name@url:line:column" ("@url…" or "url…" for anonymous
// code); V8, in the tests, writes "    at name (url:line:column)" or
// "    at url:line:column". Other lines (V8's "Error" heading) are no frames.
function parseFrame(line: string): Frame | null {
  const text = line.trim();
  if (text.startsWith('at ')) {
    const named = /^at (?:async )?(.+?) \((.*)\)$/.exec(text);
    return named ? { name: named[1], place: named[2] } : { name: '', place: text.slice(3) };
  }
  const at = text.indexOf('@');
  const place = at >= 0 ? text.slice(at + 1) : text;
  if (!/:\d+:\d+$/.test(place) && place !== '[native code]') return null;
  return { name: at > 0 ? text.slice(0, at) : '', place };
}

/**
 * The first named frame of `stack` after its first `skip` frames, as a log
 * target; "webview::unknown" when there is none. Frames are skipped by count
 * rather than by name because the built program's names are minified.
 */
export function callerLocation(stack: string | undefined, skip = 0): string {
  const frames = (stack ?? '').split('\n').map(parseFrame).filter((f): f is Frame => f !== null);
  for (const frame of frames.slice(skip)) {
    if (frame.name && frame.place !== '[native code]') return `webview::${frame.name}@${frame.place}`;
  }
  return UNKNOWN_LOCATION;
}

export interface AppErrorOptions {
  /**
   * Shown until the teacher closes it rather than for a few seconds: for a
   * fault the teacher has to act upon, such as a damaged file kept aside.
   */
  lasting?: boolean;
  /** The failure this one stands for, for a caller that acts upon its kind. */
  cause?: unknown;
}

// Neither is waited for: the error must reach its caller at once, and a
// failing log or notification must not hide the error itself.
function logAndShow(message: string, location: string, lasting: boolean): void {
  log(LOG_LEVELS.error, message, location).catch((e) => console.error('log:', e));
  const event = lasting ? NOTIFY_LASTING_ERROR_EVENT : NOTIFY_ERROR_EVENT;
  emit(event, message).catch((e) => console.error(`${event}:`, e));
}

export class AppError extends Error {
  constructor(message: string, options: AppErrorOptions = {}) {
    super(message, { cause: options.cause });
    this.name = 'AppError';
    // A stack of its own: this.stack starts with the message, which may hold anything.
    logAndShow(message, callerLocation(new Error().stack, 1), options.lasting ?? false);
  }
}

/**
 * Logs and shows, until the teacher closes it, a message about a fault that
 * the program has worked around, so that nothing fails.
 */
export function reportLasting(message: string): void {
  logAndShow(message, callerLocation(new Error().stack, 1), true);
}

/** The text of a failure for the log: an error's message, or the host's error text itself. */
export function failureMessage(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  try {
    return JSON.stringify(failure) ?? String(failure);
  } catch {
    return String(failure);
  }
}

/**
 * Logs a failure the teacher is told about in other words, with the system's
 * own text, which the teacher's message leaves out.
 */
export function logFailure(what: string, failure: unknown): void {
  console.error(what, failure);
  const location = callerLocation(new Error().stack, 1);
  log(LOG_LEVELS.error, `${what}: ${failureMessage(failure)}`, location).catch((e) => console.error('log:', e));
}
