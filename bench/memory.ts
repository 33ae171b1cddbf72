// Resident memory of a process and of every process below it: the program's
// host and the web engine's processes it starts. Read from /proc, so only
// what the kernel counts as resident is summed (shared pages once per
// process, on both sides of the comparison alike).
import { readdirSync, readFileSync } from 'node:fs';
import { startApp } from '../tests/e2e/support/app';
import { openPupil } from '../tests/e2e/support/interact';

function children(): Map<number, number[]> {
  const below = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The parent is the fourth field, after the name in parentheses (which may hold spaces).
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      below.set(parent, [...(below.get(parent) ?? []), Number(entry)]);
    } catch {
      /* the process ended meanwhile */
    }
  }
  return below;
}

/** Resident kilobytes of `pid` and its descendants. */
export function treeResidentKb(pid: number): number {
  const below = children();
  let total = 0;
  const walk = (p: number) => {
    try {
      const status = readFileSync(`/proc/${p}/status`, 'utf8');
      total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    } catch {
      /* ended */
    }
    for (const c of below.get(p) ?? []) walk(c);
  };
  walk(pid);
  return total;
}

/**
 * Starts the program on `home`, opens the page of the pupil `pupil` and,
 * after `settleMs`, completes with the resident memory of its processes.
 */
export async function programWithPupilPage(home: string, pupil: string, settleMs: number): Promise<number> {
  const app = await startApp({}, home);
  try {
    await openPupil(app, pupil);
    await new Promise((r) => setTimeout(r, settleMs));
    const pid = app.pid();
    if (!pid) throw new Error('the program is not running');
    return treeResidentKb(pid);
  } finally {
    await app.stop();
  }
}
