// Records written to the program's log file (and standard output).
import { invoke } from './transport';

export const LOG_LEVEL_ERROR = 5;

/** Levels: 1 trace, 2 debug, 3 info, 4 warn, 5 error. `location` becomes the record's target. */
export async function log(level: number, message: string, location?: string): Promise<void> {
  const args = location === undefined ? { level, message } : { level, message, location };
  await invoke('plugin:log|log', args);
}

export function logError(message: string, location?: string): Promise<void> {
  return log(LOG_LEVEL_ERROR, message, location);
}
