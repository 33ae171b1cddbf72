// A screen hears a bus event while it is mounted, and no longer once it is
// gone, so that no handler of a screen that left is ever called.
import { onBeforeUnmount, onMounted } from 'vue';
import { useEventBus, type BusEventName } from '../state/bus';

export function useBusEvent(event: BusEventName, handler: () => void): void {
  const bus = useEventBus();
  onMounted(() => bus.on(event, handler));
  onBeforeUnmount(() => bus.off(event, handler));
}
