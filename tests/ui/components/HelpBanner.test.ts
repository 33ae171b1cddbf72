// @vitest-environment happy-dom
// Help banners: shown until "Ne plus afficher" is ticked, then gone wherever
// the same id is shown, others untouched.
import { afterEach, expect, test, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { useStore } from '@ui/state/store';
import HelpBanner from '@ui/components/HelpBanner.vue';
import { mountWithApp } from '../support/mount';

vi.mock('quasar', () => import('../support/quasarClient'));

afterEach(() => {
  document.body.innerHTML = '';
});

const TEXT = 'Les classes à plusieurs niveaux doivent être séparées en plusieurs classes.';

// Two places showing the same banner, and one showing another.
const Page = defineComponent(() => () =>
  h('div', [
    h(HelpBanner, { id: 'createClassroom', text: TEXT, class: 'first' }),
    h(HelpBanner, { id: 'createClassroom', text: TEXT, class: 'second' }),
    h(HelpBanner, { id: 'createClassroomModel', text: 'Autre aide', class: 'other' }),
  ]),
);

test('ticking "Ne plus afficher" hides the banner everywhere its id is shown, and only that one', async () => {
  const { wrapper } = await mountWithApp(Page);
  const banners = () =>
    [...document.querySelectorAll('.help-banner')].map((b) => ['first', 'second', 'other'].find((c) => b.classList.contains(c)));
  expect(banners()).toEqual(['first', 'second', 'other']);
  const first = document.querySelector('.first')!;
  expect(first.textContent).toContain(TEXT);
  expect(first.textContent).toContain('Ne plus afficher');
  expect(first.querySelector('.q-checkbox')!.getAttribute('aria-checked')).toBe('false');

  (first.querySelector('.q-checkbox') as HTMLElement).click();
  await wrapper.vm.$nextTick();
  expect(banners()).toEqual(['other']);
  expect(useStore().settings.help).toEqual({ createClassroom: false });
  wrapper.unmount();
});
