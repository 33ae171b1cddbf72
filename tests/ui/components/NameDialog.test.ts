// @vitest-environment happy-dom
// The one-name dialog: short first names are ordinary in a nursery school, so
// only an empty or blank name is flagged, and only that one is not sent.
import { flushPromises } from '@vue/test-utils';
import { afterEach, expect, test, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import NameDialog from '@ui/components/NameDialog.vue';
import { mountWithApp } from '../support/mount';

vi.mock('quasar', () => import('../support/quasarClient'));

afterEach(() => {
  document.body.innerHTML = '';
});

const MARK = 'Le nom ne peut pas être vide';

test.each([
  { typed: 'Léa', flagged: false },
  { typed: 'Noé', flagged: false },
  { typed: 'Éva', flagged: false },
  { typed: 'Tom', flagged: false },
  { typed: 'Al', flagged: false },
  { typed: 'Marguerite', flagged: false },
  { typed: '', flagged: true },
  { typed: '   ', flagged: true },
])('"$typed": flagged $flagged', async ({ typed, flagged }) => {
  const name = ref(typed);
  const submitted: string[] = [];
  const Page = defineComponent(() => () =>
    h(NameDialog, {
      shown: true,
      name: name.value,
      'onUpdate:name': (v: string) => (name.value = v),
      title: 'Ajouter un élève',
      label: "Nom de l'élève",
      actionLabel: 'Créer',
      actionIcon: 'person_add',
      cardClass: 'add-student-dialog',
      onSubmit: () => submitted.push(name.value),
    }),
  );
  await mountWithApp(Page);
  await flushPromises();
  expect(document.body.textContent?.includes(MARK)).toBe(flagged);
  (document.querySelector('.name-submit') as HTMLElement).click();
  await flushPromises();
  expect(submitted).toEqual(flagged ? [] : [typed]);
});
