// The program started again by itself (a data move, a restore): the new
// instance has no driver to find it by, so it is found by its home and
// ended by the test.
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { isRunning, waitFor, type RunningApp } from './app';

/** Instances started by a relaunch since the last `stopRelaunched`. */
const relaunched = new Set<number>();

/** The processes whose home is `home` and whose name is `name`, when given. */
function processesWithHome(home: string, name?: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (name !== undefined && readFileSync(`/proc/${entry}/comm`, 'utf8').trim() !== name) continue;
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) found.push(Number(entry));
    } catch {
      /* gone meanwhile, or not ours to read */
    }
  }
  return found;
}

/** The program's instances whose home is `home`. */
export function instancesIn(home: string): number[] {
  return processesWithHome(home, 'tamarel');
}

/**
 * Waits until nothing runs on `home` any more: the web engine's own
 * processes outlive the program a moment and still write their caches
 * there, which a removal of the home meets as a folder not empty.
 */
export async function homeLeft(home: string): Promise<void> {
  await waitFor(() => processesWithHome(home).length === 0, `every process on ${home} ended`);
}

/** Whether the instance `pid` holds the file `path` open (the bridge keeps its database open). */
export function holdsOpen(pid: number, path: string): boolean {
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return readlinkSync(`/proc/${pid}/fd/${fd}`) === path;
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
}

function signal(pid: number, name: NodeJS.Signals): void {
  try {
    process.kill(pid, name);
  } catch {
    /* already gone */
  }
}

/**
 * Ends every instance that a relaunch started, and waits until they are gone:
 * one still ending writes into its home (the shader cache) while the test
 * removes it. For the tests' clean-up.
 */
export async function stopRelaunched(): Promise<void> {
  const pids = [...relaunched];
  relaunched.clear();
  for (const pid of pids) signal(pid, 'SIGTERM');
  try {
    await waitFor(() => pids.every((pid) => !isRunning(pid)), 'the relaunched instances ended', 100);
  } catch {
    for (const pid of pids) signal(pid, 'SIGKILL');
    await waitFor(() => pids.every((pid) => !isRunning(pid)), 'the relaunched instances killed');
  }
}

/**
 * Waits for the running instance to end and a new one to run on the same
 * home with the database of `folder` open; gives the new one's id.
 */
export async function relaunchedOn(a: RunningApp, oldPid: number, folder: string): Promise<number> {
  await waitFor(() => !isRunning(oldPid), 'the running instance ended');
  let pid = 0;
  await waitFor(() => {
    pid = instancesIn(a.home).find((p) => p !== oldPid) ?? 0;
    if (pid) relaunched.add(pid);
    return pid !== 0;
  }, 'a new instance');
  await waitFor(() => holdsOpen(pid, join(folder, 'data.sqlite')), `the new instance on ${folder}`);
  return pid;
}
