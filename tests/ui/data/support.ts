// Fixtures of the data-layer suites.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, vi } from 'vitest';
import type { SkillsModel } from '@ui/data/types';
import type { CmdProcess } from '../support/cmdTransport';

/** A model of `domains` domains of `mains` main skills of `skills` skills, titled by position. */
export function gridModel(domains: number, mains: number, skills: number): SkillsModel {
  return {
    title: 'Grille',
    skills: Array.from({ length: domains }, (_, d) => ({
      title: `D${d}`,
      color: `#00000${d}`,
      icon: `fa-solid fa-${d}`,
      id: `model-domain-${d}`,
      skills: Array.from({ length: mains }, (_, m) => ({
        title: `D${d}M${m}`,
        skills: Array.from({ length: skills }, (_, s) => ({ title: `D${d}M${m}S${s}` })),
      })),
    })),
  };
}

/** The program's log file in the command runner's home. */
export function logFile(cmd: CmdProcess): string {
  return join(cmd.env.XDG_CONFIG_HOME, 'fr.tamarel-app', 'logs', 'Tamarel.log');
}

/** The records of the log so far, one a line. */
export function logRecords(cmd: CmdProcess): string[] {
  return existsSync(logFile(cmd)) ? readFileSync(logFile(cmd), 'utf8').split('\n').filter((l) => l !== '') : [];
}

/**
 * Waits until an error message has been shown and logged: the command runner
 * prints the "notify-error" event ("notify-lasting-error" for a message shown
 * until the teacher closes it), and the log file holds an error record for
 * it. Completes with the record's target (the place that raised it).
 */
export async function expectShown(cmd: CmdProcess, message: string, options: { lasting?: boolean } = {}): Promise<string> {
  const event = options.lasting ? 'notify-lasting-error' : 'notify-error';
  let target = '';
  await vi.waitFor(
    () => {
      expect(cmd.events).toContainEqual({ event, payload: message });
      const record = logRecords(cmd).find((line) => line.endsWith('] ' + message) && line.includes('[ERROR]['));
      expect(record, `log record of ${JSON.stringify(message)}`).toBeDefined();
      target = /\[ERROR\]\[([^\]]*)\]/.exec(record!)![1];
    },
    { timeout: 5000, interval: 20 },
  );
  return target;
}

/** Waits until the log holds an error record whose message starts with `start` and contains `detail`. */
export async function expectLogged(cmd: CmdProcess, start: string, detail: string): Promise<void> {
  await vi.waitFor(
    () => {
      const records = logRecords(cmd).filter((line) => line.includes('[ERROR][') && line.includes('] ' + start));
      expect(records, `log record starting with ${JSON.stringify(start)}`).not.toEqual([]);
      expect(records.some((line) => line.includes(detail)), `${JSON.stringify(detail)} in ${records.join('\n')}`).toBe(true);
    },
    { timeout: 5000, interval: 20 },
  );
}

/** The messages shown so far through "notify-error", in order. */
export function shownMessages(cmd: CmdProcess): unknown[] {
  return cmd.events.filter((e) => e.event === 'notify-error').map((e) => e.payload);
}

/** The messages shown so far until the teacher closes them, in order. */
export function lastingMessages(cmd: CmdProcess): unknown[] {
  return cmd.events.filter((e) => e.event === 'notify-lasting-error').map((e) => e.payload);
}
