// The screens of the main window on a started data layer: one command runner
// and one data folder per suite, the data emptied between cases, each case
// mounting its component with a new store.
import { flushPromises } from '@vue/test-utils';
import { afterAll, afterEach, beforeAll, vi } from 'vitest';
import type { Component } from 'vue';
import { cancelDailyBackup, loadConfig } from '@ui/data/config';
import { defaultSettings } from '@ui/data/constants';
import { Database } from '@ui/data/Database';
import type { SqlValue } from '@ui/data/types';
import { useStore, type Store } from '@ui/state/store';
import { MemoryConfigStore } from './memoryConfigStore';
import { mountWithApp, spyNotifications, startHost, type Host, type Mounted } from './mount';

export interface ViewsFixture {
  host: Host;
  database: Database;
  /** Reads rows straight through the bridge. */
  sql<T = Record<string, unknown>>(query: string, params?: SqlValue[]): Promise<T[]>;
  mount(component: Component, props?: Record<string, unknown>): Promise<MountedView>;
  /** Unmounts what the case mounted and empties the tables. */
  reset(): Promise<void>;
  close(): Promise<void>;
}

export interface MountedView extends Mounted {
  store: Store;
  notifications: () => { message?: string; color?: string }[];
}

export async function openViewsFixture(): Promise<ViewsFixture> {
  const host = startHost();
  const configStore = new MemoryConfigStore(defaultSettings());
  await loadConfig(configStore);
  const database = await Database.get();
  let mounted: Mounted[] = [];
  return {
    host,
    database,
    sql: (query, params = []) => database.getConnector().select(query, params),
    async mount(component, props = {}) {
      const m = await mountWithApp(component, props);
      mounted.push(m);
      const store = useStore();
      store.setDataPath(configStore.dataPath);
      return { ...m, store, notifications: spyNotifications() };
    },
    async reset() {
      for (const m of mounted) m.wrapper.unmount();
      mounted = [];
      await host.idle();
      await flushPromises();
      await database.clean();
      document.body.innerHTML = '';
      vi.restoreAllMocks();
      vi.useRealTimers();
    },
    async close() {
      cancelDailyBackup();
      await host.idle();
      await host.cmd.close();
    },
  };
}

/** One fixture for a suite's cases: opened before them, emptied after each, closed at the end. */
export function useViewsFixture(): () => ViewsFixture {
  let fixture: ViewsFixture | undefined;
  beforeAll(async () => {
    fixture = await openViewsFixture();
  });
  afterEach(() => fixture?.reset());
  afterAll(() => fixture?.close());
  return () => {
    if (!fixture) throw new Error('the views fixture is not open yet');
    return fixture;
  };
}

/** The error messages announced ("notify-error") from this call on. */
export function errorsFromNow(host: Host): () => unknown[] {
  const start = host.events.emitted.length;
  return () =>
    host.events.emitted
      .slice(start)
      .filter((e) => e.event === 'notify-error')
      .map((e) => e.payload);
}

export const until = (check: () => void) => vi.waitFor(check, { timeout: 10000, interval: 20 });

/** Types `text` into the field of `selector` (an input or a text area), as the keyboard would leave it. */
export function type(selector: string, text: string): void {
  const field = document.querySelector<HTMLInputElement | HTMLTextAreaElement>(
    `${selector} input, ${selector} textarea`,
  );
  if (!field) throw new Error(`no field in ${selector}`);
  field.value = text;
  field.dispatchEvent(new Event('input'));
}

export function press(selector: string, key = 'Enter', keyCode = 13): void {
  const field = document.querySelector(`${selector} input, ${selector} textarea`);
  if (!field) throw new Error(`no field in ${selector}`);
  field.dispatchEvent(new KeyboardEvent('keydown', { key, keyCode, bubbles: true, cancelable: true }));
}

export function click(selector: string): void {
  const element = document.querySelector<HTMLElement>(selector);
  if (!element) throw new Error(`nothing matches ${selector}`);
  element.click();
}

/** The element holding `text` among those matching `selector`. */
export function withText(selector: string, text: string): HTMLElement {
  const found = [...document.querySelectorAll<HTMLElement>(selector)].find((e) => e.textContent?.trim() === text);
  if (!found) throw new Error(`no ${selector} reads ${JSON.stringify(text)}`);
  return found;
}

export const pageText = () => document.body.textContent ?? '';
