// @vitest-environment happy-dom
// Failures that nothing handled reach the user as notifications, with their
// text form; a handled AppError is not shown a second time.
import { afterEach, expect, test, vi } from 'vitest';
import { createApp } from 'vue';
import { Notify } from 'quasar';
import { failureText, installFailureNotifications, showFailure } from '@ui/views/shell/failures';

vi.mock('quasar', () => import('../../support/quasarClient'));
vi.mock('@ui/data/AppError', () => ({
  AppError: class AppError extends Error {
    name = 'AppError';
  },
}));

afterEach(() => vi.restoreAllMocks());

function notifications() {
  const create = vi.fn();
  (Notify as unknown as { create: unknown }).create = create;
  return () => create.mock.calls.map(([o]) => ({ message: o.message, color: o.color, timeout: o.timeout, position: o.position }));
}

test.each([
  { name: 'a host error text', failure: 'command copy_picture failed', expected: 'command copy_picture failed' },
  { name: 'an error', failure: new TypeError('x is undefined'), expected: 'TypeError: x is undefined' },
  { name: 'a record', failure: { code: 3 }, expected: '{"code":3}' },
])('the text form of $name', ({ failure, expected }) => {
  expect(failureText(failure)).toBe(expected);
});

test('unhandled rejections and component errors are shown in the negative colour for five seconds at the bottom', async () => {
  const shown = notifications();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const app = createApp({ render: () => null });
  installFailureNotifications(app, window);
  const event = new Event('unhandledrejection') as Event & { reason?: unknown };
  event.reason = 'database is locked';
  window.dispatchEvent(event);
  app.config.errorHandler!(new RangeError('trop loin'), null, 'render');
  expect(shown()).toEqual([
    { message: 'database is locked', color: 'negative', timeout: 5000, position: 'bottom' },
    { message: 'RangeError: trop loin', color: 'negative', timeout: 5000, position: 'bottom' },
  ]);
});

test('a failure that a caller stops at is shown, unless it is an AppError (already shown when made)', async () => {
  const { AppError } = await import('@ui/data/AppError');
  const shown = notifications();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  showFailure(new AppError('Impossible de lire la classe.'));
  showFailure('unable to open database file');
  expect(shown().map((n) => n.message)).toEqual(['unable to open database file']);
});
