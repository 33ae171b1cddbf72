// Loads started one after the other can answer out of order (two classrooms
// chosen in quick succession): only the answer of the load started last is
// applied, so a page never ends up showing what it was asked for earlier.

/**
 * Waits for `work`, then calls `apply` with its value, unless another load
 * was started meanwhile through the same function. A failure of `work` is
 * passed on.
 */
export type LatestLoad = <T>(work: Promise<T>, apply: (value: T) => void | Promise<void>) => Promise<void>;

export function useLatestLoad(): LatestLoad {
  let started = 0;
  return async (work, apply) => {
    const ticket = ++started;
    const value = await work;
    if (ticket === started) await apply(value);
  };
}
