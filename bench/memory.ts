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
export function tree(pid: number): number[] {
  const below = children();
  const all: number[] = [];
  const walk = (p: number) => {
    all.push(p);
    for (const c of below.get(p) ?? []) walk(c);
  };
  walk(pid);
  return all;
}

interface Resident {
  /** The process's name and number. */
  name: string;
  kb: number;
  /** What the kernel counts of it: the process's own memory, mapped files (the engine's libraries,
   * counted again in each process) and shared memory. */
  parts: ResidentParts;
}

/** Resident memory of the process `p`, or null once it has ended. */
function residentOf(p: number): Resident | null {
  let status: string;
  try {
    status = readFileSync(`/proc/${p}/status`, 'utf8');
  } catch {
    return null;
  }
  const field = (name: string) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(status)?.[1] ?? 0);
  return {
    name: `${/Name:\s+(\S+)/.exec(status)?.[1] ?? '?'} ${p}`,
    kb: field('VmRSS'),
    parts: { anonymousKb: field('RssAnon'), filesKb: field('RssFile'), sharedKb: field('RssShmem') },
  };
}

/** Resident kilobytes of `pid` and its descendants. */
export function treeResidentKb(pid: number): number {
  return tree(pid).reduce((total, p) => total + (residentOf(p)?.kb ?? 0), 0);
}

/**
 * Proportional kilobytes of `pid` (its own pages, plus each shared page
 * divided by the number of processes mapping it): summed over the program's
 * processes, the engine's libraries count once, not once per process.
 */
export function proportionalKb(pid: number): number {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/** Waits until none of `pids` runs any more, so that their files can be removed. */
export async function gone(pids: number[]): Promise<void> {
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

export interface ResidentParts {
  anonymousKb: number;
  filesKb: number;
  sharedKb: number;
}

export interface BigBooklet {
  /** The highest resident memory of the program's processes, sampled every 100 ms, in kilobytes. */
  peakKb: number;
  /** The same once the pages were laid out, before the print: what the preview alone costs. */
  laidOutPeakKb: number;
  /** The highest sum of the processes' proportional memory (`proportionalKb`), and the same before the print. */
  peakProportionalKb: number;
  laidOutPeakProportionalKb: number;
  /** Each process's resident memory with the pupil page open, before "Imprimer". */
  pupilPageKb: Record<string, number>;
  /** The highest resident memory of each process, in kilobytes, by its name and number. */
  peakByProcessKb: Record<string, number>;
  /** Each process's share of `peakKb` when it was sampled, and when it was (ms from the pupil page's "Imprimer"). */
  atPeakKb: Record<string, number>;
  atPeakParts: Record<string, ResidentParts>;
  peakAtMs: number;
  /** The longest a call into the print window waited for its page, in milliseconds. */
  longestPauseMs: number;
  /** The same while the pages were laid out, and while they were printed. */
  layoutPauseMs: number;
  printPauseMs: number;
  /** From the pupil page's "Imprimer" until the pages were laid out with every picture. */
  layoutMs: number;
  /** From the print window's "Imprimer" until its print ended. */
  printMs: number;
  pages: number;
}

/**
 * The booklet of `pupil` opened in the print window and printed to `pdf`
 * (the print seam), while the resident memory of every process of the
 * program is sampled and the print window is asked, again and again, to run
 * a trivial script: the longest wait for an answer is how long its page was
 * frozen.
 */
export async function bigBookletMemory(home: string, pupil: string, pdf: string): Promise<BigBooklet> {
  const app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
  let pids: number[] = [];
  let sampling: ReturnType<typeof setInterval> | undefined;
  try {
    await app.browser.setWindowSize(1280, 800);
    await app.browser.setTimeout({ script: 1800000 });
    await openPupil(app, pupil);
    const pid = app.pid();
    if (!pid) throw new Error('the program is not running');
    let peakKb = treeResidentKb(pid);
    let peakProportionalKb = 0;
    const pupilPageKb: Record<string, number> = {};
    for (const p of tree(pid)) {
      const resident = residentOf(p);
      if (resident) pupilPageKb[resident.name] = resident.kb;
    }
    const peakByProcessKb: Record<string, number> = {};
    let atPeakKb: Record<string, number> = {};
    let atPeakParts: Record<string, ResidentParts> = {};
    let peakAtMs = 0;
    let start = Date.now();
    sampling = setInterval(() => {
      let total = 0;
      let proportional = 0;
      const now: Record<string, number> = {};
      const parts: Record<string, ResidentParts> = {};
      for (const p of tree(pid)) {
        const resident = residentOf(p);
        if (!resident) continue;
        const { name, kb } = resident;
        peakByProcessKb[name] = Math.max(peakByProcessKb[name] ?? 0, kb);
        now[name] = kb;
        parts[name] = resident.parts;
        total += kb;
        proportional += proportionalKb(p);
      }
      peakProportionalKb = Math.max(peakProportionalKb, proportional);
      if (total > peakKb) {
        peakKb = total;
        atPeakKb = now;
        atPeakParts = parts;
        peakAtMs = Date.now() - start;
      }
    }, 100);

    const main = await app.browser.getWindowHandle();
    start = Date.now();
    await app.browser.execute(() => document.querySelector<HTMLButtonElement>('.print-notebook')!.click());
    let print = '';
    while (!print) {
      print = (await app.browser.getWindowHandles()).find((h) => h !== main) ?? '';
      await new Promise((r) => setTimeout(r, 20));
    }
    await app.browser.switchToWindow(print);
    let longestPauseMs = 0;
    let phasePauseMs = 0;
    // A page frozen for longer than the driver's time-out leaves the call unanswered: asked again, the pause goes on counting.
    let askedSince: number | null = null;
    const probe = async <T>(script: () => T): Promise<T> => {
      const since = (askedSince ??= Date.now());
      for (;;) {
        try {
          const answer = await app.browser.execute(script);
          longestPauseMs = Math.max(longestPauseMs, Date.now() - since);
          phasePauseMs = Math.max(phasePauseMs, Date.now() - since);
          askedSince = null;
          return answer as T;
        } catch (e) {
          if (!/timed out|timeout/i.test(String(e))) throw e;
        }
      }
    };
    const laidOut = () => {
      const content = document.querySelector('#content');
      return (
        content?.getAttribute('data-pages') != null &&
        [...content.querySelectorAll('img')].every((i) => (i as HTMLImageElement).complete && (i as HTMLImageElement).naturalWidth > 0)
      );
    };
    while (!(await probe(laidOut))) await new Promise((r) => setTimeout(r, 50));
    const layoutMs = Date.now() - start;
    const pages = Number(await probe(() => document.querySelector('#content')?.getAttribute('data-pages')));

    const laidOutPeakKb = peakKb;
    const laidOutPeakProportionalKb = peakProportionalKb;
    const layoutPauseMs = phasePauseMs;
    phasePauseMs = 0;
    const printStart = Date.now();
    await probe(() => document.querySelector<HTMLButtonElement>('#print-controls .print')!.click());
    const spinning = () => document.querySelector('#print-controls .print .q-spinner') !== null;
    // The spinner shows within a frame of the press; the print has ended once it goes.
    while (!(await probe(spinning)) && Date.now() - printStart < 2000) await new Promise((r) => setTimeout(r, 20));
    while (await probe(spinning)) await new Promise((r) => setTimeout(r, 50));
    const printMs = Date.now() - printStart;
    pids = tree(pid);
    return { peakKb, laidOutPeakKb, peakProportionalKb, laidOutPeakProportionalKb, pupilPageKb, peakByProcessKb, atPeakKb, atPeakParts, peakAtMs, longestPauseMs, layoutPauseMs, printPauseMs: phasePauseMs, layoutMs, printMs, pages };
  } finally {
    clearInterval(sampling);
    await app.stop();
    await gone(pids);
  }
}
