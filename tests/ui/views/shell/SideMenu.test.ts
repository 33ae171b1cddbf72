// @vitest-environment happy-dom
// The side menu of a long class: the search field, its accent-blind filter
// and Enter opening the first pupil found.
import { flushPromises } from '@vue/test-utils';
import { afterEach, expect, test, vi } from 'vitest';
import { useStore } from '@ui/state/store';
import SideMenu from '@ui/views/shell/SideMenu.vue';
import { mountWithApp, type Mounted } from '../../support/mount';

vi.mock('quasar', () => import('../../support/quasarClient'));

const NAMES = ['Adam', 'Éloïse', 'Emma', 'Hugo', 'Inès', 'Jade', 'Léa', 'Louise', 'Lucas', 'Noé', 'Rose', 'Tom', 'Zoé'];

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.wrapper.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

async function menu(count: number) {
  mounted = await mountWithApp(SideMenu);
  const store = useStore();
  store.setCurrentClassroom('c1');
  store.setStudents(NAMES.slice(0, count).map((name, i) => ({ id: `p${i}`, name, valid: 0 })));
  await flushPromises();
  return mounted;
}

const entries = () => [...document.querySelectorAll('.side-menu-item')].map((e) => e.textContent?.trim());
const search = () => document.querySelector<HTMLInputElement>('.side-menu-search input');

async function typeSearch(text: string) {
  const field = search()!;
  field.value = text;
  field.dispatchEvent(new Event('input'));
  await flushPromises();
}

test('twelve pupils fit the screen without a search field; the thirteenth brings it', async () => {
  await menu(12);
  expect(search()).toBeNull();
  expect(entries()).toHaveLength(12);
  mounted!.wrapper.unmount();
  await menu(13);
  expect(search()).not.toBeNull();
});

test.each([
  { text: 'elo', found: ['Éloïse'] },
  { text: 'ZOE', found: ['Zoé'] },
  { text: 'l', found: ['Éloïse', 'Léa', 'Louise', 'Lucas'] },
  { text: '  noé ', found: ['Noé'] },
  { text: 'xavier', found: [] },
])('searching "$text" lists $found', async ({ text, found }) => {
  await menu(13);
  await typeSearch(text);
  expect(entries()).toEqual(found);
  expect(document.querySelector('.side-menu-none') !== null).toBe(found.length === 0);
});

test('Enter opens the first pupil found; another classroom empties the search', async () => {
  const { router } = await menu(13);
  await typeSearch('lou');
  search()!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 13, bubbles: true }));
  // The pupil page's code loads on its first visit.
  await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/c1/p7'), { timeout: 15000 });
  useStore().setCurrentClassroom('c2');
  await flushPromises();
  expect(search()!.value).toBe('');
  expect(entries()).toHaveLength(13);
});
