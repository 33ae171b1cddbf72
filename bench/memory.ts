// Resident memory of a process and of every process below it: the program's
// host and the web engine's processes it starts. Read from /proc, so only
// what the kernel counts as resident is summed (shared pages once per
// process, on both sides of the comparison alike).
import { existsSync, readdirSync, readFileSync } from 'node:fs';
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

/** `pid` and its descendants. */
function tree(pid: number): number[] {
  const below = children();
  const all: number[] = [];
  const walk = (p: number) => {
    all.push(p);
    for (const c of below.get(p) ?? []) walk(c);
  };
  walk(pid);
  return all;
}

/** Resident kilobytes of `pid` and its descendants. */
export function treeResidentKb(pid: number): number {
  let total = 0;
  for (const p of tree(pid)) {
    try {
      const status = readFileSync(`/proc/${p}/status`, 'utf8');
      total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    } catch {
      /* ended */
    }
  }
  return total;
}

/** Waits until none of `pids` runs any more, so that their files can be removed. */
async function gone(pids: number[]): Promise<void> {
  for (let i = 0; i < 100 && pids.some((p) => existsSync(`/proc/${p}/stat`) && !readFileSync(`/proc/${p}/stat`, 'utf8').includes(') Z')); i++) {
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Starts the program on `home`, opens the page of the pupil `pupil` and,
 * after `settleMs`, completes with the resident memory of its processes.
 */
export async function programWithPupilPage(home: string, pupil: string, settleMs: number): Promise<number> {
  const app = await startApp({}, home);
  let pids: number[] = [];
  try {
    await openPupil(app, pupil);
    await new Promise((r) => setTimeout(r, settleMs));
    const pid = app.pid();
    if (!pid) throw new Error('the program is not running');
    pids = tree(pid);
    return treeResidentKb(pid);
  } finally {
    await app.stop();
    await gone(pids);
  }
}
