// A window manager on the test display, as on a teacher's desktop: without
// one, X windows cannot be maximized.
import { spawn, type ChildProcess } from 'node:child_process';

let wm: ChildProcess | null = null;

export async function setup(): Promise<void> {
  if (!process.env.DISPLAY) throw new Error('the end-to-end suite needs a display: run it under xvfb-run');
  wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  await new Promise((r) => setTimeout(r, 500));
}

export async function teardown(): Promise<void> {
  wm?.kill('SIGTERM');
}
