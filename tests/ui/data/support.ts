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

/**
 * Waits until an error message has been shown and logged: the command runner
 * prints the "notify-error" event, and the log file holds an error record
 * for it. Completes with the record's target (the place that raised it).
 */
export async function expectShown(cmd: CmdProcess, message: string): Promise<string> {
  const logFile = join(cmd.env.XDG_CONFIG_HOME, 'fr.tamarel-app', 'logs', 'Tamarel.log');
  let target = '';
  await vi.waitFor(
    () => {
      expect(cmd.events).toContainEqual({ event: 'notify-error', payload: message });
      const log = existsSync(logFile) ? readFileSync(logFile, 'utf8') : '';
      const record = log.split('\n').find((line) => line.endsWith('] ' + message) && line.includes('[ERROR]['));
      expect(record, `log record of ${JSON.stringify(message)}`).toBeDefined();
      target = /\[ERROR\]\[([^\]]*)\]/.exec(record!)![1];
    },
    { timeout: 5000, interval: 20 },
  );
  return target;
}

/** The messages shown so far through "notify-error", in order. */
export function shownMessages(cmd: CmdProcess): unknown[] {
  return cmd.events.filter((e) => e.event === 'notify-error').map((e) => e.payload);
}
