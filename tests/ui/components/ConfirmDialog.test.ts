// @vitest-environment happy-dom
// The confirmation every destructive action goes through: its buttons in the
// order cancel, other, confirm; each answers once and closes; nothing else
// closes it.
import { flushPromises } from '@vue/test-utils';
import { afterEach, expect, test, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import ConfirmDialog from '@ui/components/ConfirmDialog.vue';
import { mountWithApp } from '../support/mount';

vi.mock('quasar', () => import('../support/quasarClient'));

afterEach(() => {
  document.body.innerHTML = '';
});

/** A page holding the dialog open, recording what it answers. */
function page(props: Record<string, unknown>) {
  const open = ref(true);
  const answers: string[] = [];
  const Page = defineComponent(() => () =>
    h(ConfirmDialog, {
      ...props,
      modelValue: open.value,
      'onUpdate:modelValue': (v: boolean) => (open.value = v),
      onValid: () => answers.push('valid'),
      onCancel: () => answers.push('cancel'),
      onOther: () => answers.push('other'),
    }),
  );
  return { Page, open, answers };
}

const buttons = () =>
  [...document.querySelectorAll('.confirm-dialog .q-btn')].map((b) => ({
    label: b.textContent?.trim(),
    color: ['text-negative', 'text-secondary', 'text-primary'].find((c) => b.classList.contains(c)),
  }));

test.each([
  {
    name: 'the defaults',
    props: { content: 'Supprimer la compétence ?' },
    expected: [
      { label: 'Annuler', color: 'text-negative' },
      { label: 'Valider', color: 'text-primary' },
    ],
  },
  {
    name: 'three labels',
    props: { content: 'Déplacer ?', cancelLabel: 'Non', otherLabel: 'Copier', validLabel: 'Déplacer' },
    expected: [
      { label: 'Non', color: 'text-negative' },
      { label: 'Copier', color: 'text-secondary' },
      { label: 'Déplacer', color: 'text-primary' },
    ],
  },
  {
    name: 'no cancel label',
    props: { content: 'Continuer ?', cancelLabel: '', validLabel: 'Confirmer' },
    expected: [{ label: 'Confirmer', color: 'text-primary' }],
  },
])('buttons with $name', async ({ props, expected }) => {
  const { Page } = page({ icon: 'delete', ...props });
  await mountWithApp(Page);
  await flushPromises();
  expect(buttons()).toEqual(expected);
  expect(document.querySelector('.confirm-content')?.textContent).toBe(props.content);
  // The icon sits in a round badge in the primary colour, drawn white.
  const badge = document.querySelector('.confirm-dialog .q-avatar')!;
  expect(badge.className).toMatch(/bg-primary text-white/);
  expect(badge.textContent?.trim()).toBe('delete');
});

test.each(['valid', 'cancel', 'other'])('"%s" is answered once and closes the dialog', async (choice) => {
  const { Page, open, answers } = page({ content: 'Archiver la classe ?', otherLabel: 'Autre' });
  await mountWithApp(Page);
  await flushPromises();
  (document.querySelector(`.confirm-${choice}`) as HTMLElement).click();
  await flushPromises();
  expect(answers).toEqual([choice]);
  expect(open.value).toBe(false);
});

test('Escape and a click outside leave it open, unanswered', async () => {
  const { Page, open, answers } = page({ content: 'Supprimer la classe ?' });
  await mountWithApp(Page);
  await flushPromises();
  for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', keyCode: 27 }));
  document.querySelector('.q-dialog__backdrop')!.dispatchEvent(new MouseEvent('mousedown', { button: 0, bubbles: true }));
  await flushPromises();
  expect(open.value).toBe(true);
  expect(answers).toEqual([]);
});
