// The error that the user must see. Constructing one already logs it and
// shows it (through "notify-error", which the main window turns into a
// notification), so a caller that catches and drops it has still told the user.
import { emit } from '../host/events';
import { log } from '../host/log';
import { NOTIFY_ERROR_EVENT } from './constants';

export enum LogLevel {
  Trace = 1,
  Debug = 2,
  Info = 3,
  Warn = 4,
  Error = 5,
}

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

export class AppError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'AppError';
    // A stack of its own: this.stack starts with the message, which may hold anything.
    const location = callerLocation(new Error().stack, 1);
    // Neither is waited for: the error must reach its caller at once, and a
    // failing log or notification must not hide the error itself.
    log(LogLevel.Error, message, location).catch((e) => console.error('log:', e));
    emit(NOTIFY_ERROR_EVENT, message).catch((e) => console.error('notify-error:', e));
  }
}
