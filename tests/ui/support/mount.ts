// Mounting the main window's components as the program does, on a page
// transport: the real command runner for host commands, and a stand-in for
// the host's event channel that the tests can speak through like the print
// window does.
import { mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import * as quasar from 'quasar';
import { Notify, Quasar } from 'quasar';
import { vi } from 'vitest';
import type { Component } from 'vue';
import { createMemoryHistory, type Router } from 'vue-router';
import { deliverEvent } from '@ui/host/events';
import { setTransport, type Transport } from '@ui/host/transport';
import { createAppRouter } from '@ui/views/shell/router';
import { startCmd, type CmdProcess } from './cmdTransport';

/** Every Quasar component and directive, registered as the build's plugin does. */
function quasarOptions() {
  const all = quasar as unknown as Record<string, unknown>;
  const components = Object.fromEntries(
    Object.entries(all).filter(([name, value]) => /^Q[A-Z]/.test(name) && typeof value === 'object' && value !== null),
  );
  return {
    components,
    directives: { Ripple: quasar.Ripple, ClosePopup: quasar.ClosePopup },
    plugins: { Notify },
  };
}

/** The host's event channel, reduced to one window plus what the tests send. */
export interface EventHub {
  /** Everything emitted by the page, in order. */
  emitted: { event: string; payload: unknown }[];
  /** Delivers an event to the page's listeners, as the host does for another window's emit. */
  send(event: string, payload?: unknown): void;
  listening(event: string): boolean;
}

export interface Host {
  cmd: CmdProcess;
  events: EventHub;
  /** Host commands sent so far, with their arguments. */
  calls: { cmd: string; args: Record<string, unknown> }[];
  transport: Transport;
  /** Completes once no host command is waiting for its answer. */
  idle(): Promise<void>;
  /** Where events for the page are delivered: the events module in use. */
  deliverTo(deliver: typeof deliverEvent): void;
}

/** A command runner in a fresh home behind the page transport, with the event channel stood in for. */
export function startHost(env: Record<string, string> = {}): Host {
  const cmd = startCmd(env);
  const listeners = new Map<number, string>();
  let deliver = deliverEvent;
  let nextListener = 1;
  const calls: Host['calls'] = [];
  const events: EventHub = {
    emitted: [],
    send(event, payload = null) {
      for (const [id, name] of listeners) {
        if (name === event) deliver({ event, windowLabel: 'print-window', payload, id });
      }
    },
    listening: (event) => [...listeners.values()].includes(event),
  };
  const answer = async (name: string, argsJson: string): Promise<unknown> => {
    const args = JSON.parse(argsJson) as Record<string, unknown>;
    calls.push({ cmd: name, args });
    // No test reaches the maker's web site.
    if (name === 'httpRequest') throw 'no network in the test suites';
    if (name === 'listen') {
      const id = nextListener++;
      listeners.set(id, String(args.event));
      return id;
    }
    if (name === 'unlisten') {
      listeners.delete(Number(args.eventId));
      return null;
    }
    if (name === 'emit') {
      events.emitted.push({ event: String(args.event), payload: args.payload });
      // The host delivers to every window, the sender included.
      setTimeout(() => events.send(String(args.event), args.payload));
      return null;
    }
    return cmd.invoke(name, argsJson);
  };
  let pending = 0;
  const transport: Transport = {
    async invoke(name, argsJson) {
      pending++;
      try {
        return await answer(name, argsJson);
      } finally {
        pending--;
      }
    },
  };

  const host: Host = {
    cmd,
    events,
    calls,
    transport,
    async idle() {
      for (let i = 0; i < 200 && pending > 0; i++) await new Promise((r) => setTimeout(r, 10));
    },
    deliverTo(fn) {
      deliver = fn;
    },
  };
  connectHost(host);
  return host;
}

/**
 * Puts the host behind this module graph's page modules: suites that load
 * the page modules afresh (a new start of the program) connect again.
 */
export function connectHost(host: Host): void {
  setTransport(host.transport);
  host.deliverTo(deliverEvent);
}

export interface Mounted {
  wrapper: VueWrapper;
  router: Router;
  pinia: Pinia;
}

export async function mountWithApp(component: Component, props: Record<string, unknown> = {}): Promise<Mounted> {
  // The rich-text editor of the pupil page sets its paragraph tag through
  // the browser's editing commands, which the test document lacks.
  document.execCommand ??= () => false;
  const pinia = createPinia();
  setActivePinia(pinia);
  const router = createAppRouter(createMemoryHistory());
  await router.push('/');
  await router.isReady();
  const wrapper = mount(component, {
    props,
    attachTo: document.body,
    global: { plugins: [[Quasar, quasarOptions()], pinia, router] },
  });
  return { wrapper, router, pinia };
}

/** The texts of the notifications shown so far, with their colours. */
export function spyNotifications() {
  const create = vi.spyOn(Notify, 'create');
  return () =>
    create.mock.calls.map(([options]) => {
      const o = options as { message?: string; color?: string };
      return { message: o.message, color: o.color };
    });
}
