// Records written to the program's log file (and standard output).
import { invoke } from './transport';

/** The levels as the host numbers them. */
export const LOG_LEVELS = { trace: 1, debug: 2, info: 3, warn: 4, error: 5 } as const;
export type LogLevel = (typeof LOG_LEVELS)[keyof typeof LOG_LEVELS];

/** `location` becomes the record's target. */
export async function log(level: LogLevel, message: string, location?: string): Promise<void> {
  const args = location === undefined ? { level, message } : { level, message, location };
  await invoke('plugin:log|log', args);
}

export function logError(message: string, location?: string): Promise<void> {
  return log(LOG_LEVELS.error, message, location);
}
