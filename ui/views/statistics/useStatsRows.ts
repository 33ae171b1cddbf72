// Each statistics view reads its rows when it is created and again when its
// classroom or pupil changes (or what it covers of them); it is not refreshed
// while it stays open.
import { ref, watch, type Ref } from 'vue';
import { useLatestLoad } from '../../composables/useLatestLoad';
import { AppError } from '../../data/AppError';

/**
 * The rows `read` answers for the key (an id, or an id with a choice), read
 * again when the key changes. A failure is shown as "Problème SQL : `query` -
 * " followed by its text, and the rows shown before are kept.
 */
export function useStatsRows<T, K = string>(key: () => K, read: (key: K) => Promise<T[]>, query: string): Ref<T[]> {
  const rows = ref<T[]>([]) as Ref<T[]>;
  const latest = useLatestLoad();
  watch(
    key,
    (current) => {
      latest(read(current), (found) => {
        rows.value = found;
      }).catch((e: unknown) => {
        // Constructing the error shows it; there is nobody to throw it to.
        new AppError(`Problème SQL : ${query} - ${e instanceof Error ? e.message : String(e)}`);
      });
    },
    { immediate: true },
  );
  return rows;
}
