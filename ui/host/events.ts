// Events between windows. The host keeps which window listens to what; the
// page keeps the handlers and receives each delivery through one function.
import { invoke, type HostEvent } from './transport';

export type EventHandler<T = unknown> = (event: HostEvent<T>) => void;
export type UnlistenFn = () => void;

const handlers = new Map<number, EventHandler>();

/** Hands one delivered event to its handler. Installed on the window by `installEventReceiver`. */
export function deliverEvent(event: HostEvent): void {
  handlers.get(event.id)?.(event);
}

export function installEventReceiver(target: { __tamarelEvent?: (e: HostEvent) => void }): void {
  target.__tamarelEvent = deliverEvent;
}

export async function listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const id = await invoke<number>('listen', { event });
  handlers.set(id, handler as EventHandler);
  return () => {
    handlers.delete(id);
    void invoke('unlisten', { event, eventId: id }).catch(() => {});
  };
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('emit', { event, payload: payload === undefined ? null : payload });
}
