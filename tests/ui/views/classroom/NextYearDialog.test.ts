// @vitest-environment happy-dom
// "Passer à l'année suivante" from the classroom page, on the real data layer:
// what the dialog offers, the class it makes and opens, and what it refuses.
import { flushPromises } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { QLayout, QPageContainer } from 'quasar';
import { defineComponent, h } from 'vue';
import { RouterView } from 'vue-router';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { click, errorsFromNow, type, until, withText, type MountedView, useViewsFixture } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

const Routed = defineComponent(() => () => h(QLayout, null, () => h(QPageContainer, null, () => h(RouterView))));

/** "PS – Les Loups" of 2025-2026 with three pupils, its page open and the dialog shown. */
async function openDialog(): Promise<{ view: MountedView; id: string; pupils: Record<string, string> }> {
  const id = await fx().database.createClassroom('PS – Les Loups', 2025, SMALL_MODEL);
  const pupils: Record<string, string> = {};
  for (const name of ['Hugo', 'Inès', 'Léa']) pupils[name] = await fx().database.createStudent(id, name);
  const view = await fx().mount(Routed);
  await view.router.push('/' + id);
  await flushPromises();
  await until(() => expect(view.store.students).toHaveLength(3));
  await until(() => expect(document.querySelector<HTMLButtonElement>('.classroom-page .next-year')?.disabled).toBe(false));
  click('.classroom-page .next-year');
  await until(() => expect(document.querySelector('.next-year-dialog .student-choice')).not.toBeNull());
  return { view, id, pupils };
}

const ticked = () =>
  [...document.querySelectorAll('.next-year-dialog .student-choice')]
    .filter((box) => box.querySelector('.q-checkbox__inner--truthy'))
    .map((box) => box.textContent?.trim());
const submit = () => document.querySelector<HTMLButtonElement>('.next-year-submit')!;

describe("passing to the next school year", () => {
  test('offers the next level and year with every pupil ticked; the ticked ones go on into the new class, which opens', async () => {
    const { view, id, pupils } = await openDialog();
    expect(document.querySelector('.next-year-dialog .next-year')?.textContent).toBe('Année scolaire 2026-2027');
    expect(document.querySelector<HTMLInputElement>('.next-year-name input')?.value).toBe('MS – Les Loups');
    expect(document.querySelector('.next-year-model')?.textContent).toContain('Moyenne section');
    expect(ticked()).toEqual(['Hugo', 'Inès', 'Léa']);

    withText('.next-year-dialog .student-choice', 'Inès').click();
    await until(() => expect(ticked()).toEqual(['Hugo', 'Léa']));
    type('.next-year-name', 'MS – Les Renards');
    await until(() => expect(submit().disabled).toBe(false));
    submit().click();

    await until(() => expect(view.router.currentRoute.value.path).not.toBe('/' + id));
    const next = view.router.currentRoute.value.path.slice(1);
    expect(view.notifications()).toContainEqual({
      message: 'Classe « MS – Les Renards » créée pour 2026-2027, la classe « PS – Les Loups » est archivée.',
      color: 'secondary',
    });
    expect(await fx().sql('SELECT id, name, startYear, archived FROM classroom ORDER BY startYear')).toEqual([
      { id, name: 'PS – Les Loups', startYear: 2025, archived: 1 },
      { id: next, name: 'MS – Les Renards', startYear: 2026, archived: 0 },
    ]);
    expect(await fx().sql('SELECT name, child FROM student WHERE classroom = ?1 ORDER BY name', [next])).toEqual([
      { name: 'Hugo', child: pupils.Hugo },
      { name: 'Léa', child: pupils['Léa'] },
    ]);
    // The new class's tree is the Moyenne section model's.
    expect(await fx().sql('SELECT title FROM classroom_skill WHERE classroom = ?1 AND depth = 0 LIMIT 1', [next])).toEqual([
      { title: 'Mobiliser le langage dans toutes ses dimensions' },
    ]);
    await until(() => expect(document.querySelector('.classroom-name')?.textContent).toBe('MS – Les Renards'));
    await until(() => expect(view.store.students.map((s) => s.name)).toEqual(['Hugo', 'Léa']));
  });

  test('an empty name or no pupil ticked keeps the button disabled; a failure leaves the dialog open and writes nothing', async () => {
    const { view, id } = await openDialog();
    type('.next-year-name', '  ');
    await until(() => expect(submit().disabled).toBe(true));
    type('.next-year-name', 'MS');
    click('.next-year-dialog .choose-none');
    await until(() => expect(document.querySelector('.next-year-nobody')?.textContent).toBe('Cochez au moins un élève.'));
    expect(submit().disabled).toBe(true);
    click('.next-year-dialog .choose-all');
    await until(() => expect(submit().disabled).toBe(false));

    const before = await fx().sql('SELECT * FROM classroom');
    await fx().database.getConnector().execute(
      "CREATE TRIGGER refuse_move BEFORE INSERT ON student BEGIN SELECT RAISE(ABORT, 'refusé'); END",
    );
    try {
      const errors = errorsFromNow(fx().host);
      submit().click();
      await until(() =>
        expect(errors()).toEqual([
          "La classe de l'année 2026-2027 n'a pas pu être créée : la classe « PS – Les Loups » est restée telle quelle.",
        ]),
      );
      expect(await fx().sql('SELECT * FROM classroom')).toEqual(before);
      expect(document.querySelector('.next-year-dialog')).not.toBeNull();
      expect(submit().disabled).toBe(false);
      expect(view.router.currentRoute.value.path).toBe('/' + id);
    } finally {
      await fx().database.getConnector().execute('DROP TRIGGER refuse_move');
    }
  });
});
