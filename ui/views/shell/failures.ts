// Failures that reach the user: errors announced by any window, and any
// asynchronous failure that no caller handled.
import type { App, Ref } from 'vue';
import { AppError } from '../../data/AppError';
import { notifyError } from './notify';

/** The text form of a failure: an error's kind and message, or the host's error text itself. */
export function failureText(failure: unknown): string {
  if (failure instanceof Error) return String(failure);
  if (typeof failure === 'string') return failure;
  try {
    return JSON.stringify(failure) ?? String(failure);
  } catch {
    return String(failure);
  }
}

/**
 * Shows a failure that a caller caught and stops at. An AppError has been
 * shown when it was made, so it is not shown again.
 */
export function showFailure(failure: unknown): void {
  if (failure instanceof AppError) return;
  console.error(failure);
  notifyError(failureText(failure));
}

/**
 * Shows every failure that nothing handled: rejected promises nobody waited
 * for, and errors of the components' own handlers (Vue catches those, so
 * they never reach the window).
 */
export function installFailureNotifications(app: App, target: Window = window): void {
  target.addEventListener('unhandledrejection', (event) => {
    event.preventDefault();
    console.error(event.reason);
    notifyError(failureText(event.reason));
  });
  app.config.errorHandler = (error) => {
    console.error(error);
    notifyError(failureText(error));
  };
}

/**
 * Runs a dialog's `work` with `busy` true meanwhile. A failure is shown and
 * answers false: the dialog stays as it was, for another try or a cancel.
 */
export async function attempt(busy: Ref<boolean>, work: () => Promise<unknown>): Promise<boolean> {
  busy.value = true;
  try {
    await work();
    return true;
  } catch (e) {
    showFailure(e);
    return false;
  } finally {
    busy.value = false;
  }
}
