// Only the load started last is applied, whatever the order of the answers.
import { expect, test } from 'vitest';
import { useLatestLoad } from '@ui/composables/useLatestLoad';
import { deferred } from '../support/deferred';

test('an answer that arrives after a later load started is dropped, in either order', async () => {
  for (const order of [
    ['first', 'second'],
    ['second', 'first'],
  ]) {
    const latest = useLatestLoad();
    const shown: string[] = [];
    const loads = { first: deferred<string>(), second: deferred<string>() };
    const done = [
      latest(loads.first.promise, (v) => void shown.push(v)),
      latest(loads.second.promise, (v) => void shown.push(v)),
    ];
    for (const name of order) loads[name as keyof typeof loads].resolve(name);
    await Promise.all(done);
    expect(shown, order.join(' then ')).toEqual(['second']);
  }
});

test('a failed load passes its failure on and applies nothing', async () => {
  const latest = useLatestLoad();
  const shown: string[] = [];
  await expect(latest(Promise.reject(new Error('lu')), (v: string) => void shown.push(v))).rejects.toThrow('lu');
  await latest(Promise.resolve('ensuite'), (v) => void shown.push(v));
  expect(shown).toEqual(['ensuite']);
});
