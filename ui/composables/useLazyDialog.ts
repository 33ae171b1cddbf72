// A dialog whose code is loaded the first time it is asked for, so that the
// window's first frame never waits for it. Until then the caller hears the
// dialog's opening event; once the dialog is mounted, it hears its events
// itself and the first one is sent again for it.
import { nextTick, onBeforeUnmount, onMounted, shallowRef, type Component, type ShallowRef } from 'vue';
import { useEventBus, type BusEventName } from '../state/bus';

export function useLazyDialog(
  event: BusEventName,
  load: () => Promise<{ default: Component }>,
  failed: (e: unknown) => void,
): ShallowRef<Component | null> {
  const bus = useEventBus();
  const dialog = shallowRef<Component | null>(null);
  const first = async () => {
    bus.off(event, first);
    try {
      dialog.value = (await load()).default;
    } catch (e) {
      // Asked for again, it is loaded again.
      bus.on(event, first);
      failed(e);
      return;
    }
    await nextTick();
    bus.emit(event);
  };
  onMounted(() => bus.on(event, first));
  onBeforeUnmount(() => bus.off(event, first));
  return dialog;
}
