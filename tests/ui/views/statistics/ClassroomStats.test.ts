// @vitest-environment happy-dom
// The classroom's statistics panel on the real data layer: hidden at first,
// read when opened and when the classroom changes, a failure shown with the
// figures kept.
import { flushPromises } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { Bar } from 'vue-chartjs';
import { MONTHS } from '@ui/data/constants';
import ClassroomStats from '@ui/views/statistics/ClassroomStats.vue';
import { createStatsClassroom, LANGUAGE, WORLD } from '../../../fixtures/statsClassroom';
import { click, until, useViewsFixture, type MountedView } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));
vi.mock('vue-chartjs', () => import('./chartStubs'));

const fx = useViewsFixture();

const months = (at: Record<string, number>) => MONTHS.map((month) => at[month] ?? 0);
const emittedErrors = () => fx().host.events.emitted.filter((e) => e.event === 'notify-error').map((e) => e.payload);

/** The datasets drawn, by domain: their order is the rows' order, which no query fixes. */
function datasets(view: MountedView) {
  const drawn = chart(view)?.props('data').datasets as { label: string }[] | undefined;
  return drawn ? Object.fromEntries(drawn.map((d) => [d.label, d])) : null;
}

function chart(view: MountedView) {
  const bar = view.wrapper.findComponent(Bar);
  return bar.exists() ? bar : null;
}

async function openPanel(classroomId: string): Promise<MountedView> {
  const view = await fx().mount(ClassroomStats, { classroomId });
  expect(document.querySelector('.toggle-classroom-stats')?.textContent).toContain('Statistiques de la classe');
  expect(chart(view)).toBeNull();
  click('.toggle-classroom-stats');
  await until(() => expect(chart(view)).not.toBeNull());
  return view;
}

const FIGURES = {
  [LANGUAGE]: { label: LANGUAGE, backgroundColor: '#C40000', data: months({ Octobre: 3 }) },
  [WORLD]: { label: WORLD, backgroundColor: '#0FE523', data: months({ Octobre: 1, Novembre: 1, Mars: 1 }) },
};

describe('ClassroomStats', () => {
  test('the button opens the stacked bars of the classroom and closes them', async () => {
    const { classroomId } = await createStatsClassroom(fx().database);
    const view = await openPanel(classroomId);
    await until(() => expect(datasets(view)).toEqual(FIGURES));
    const options = chart(view)!.props('options');
    expect(chart(view)!.props('data').labels).toEqual([...MONTHS]);
    expect(options).toMatchObject({
      plugins: { title: { display: true, text: 'Compétences validées par domaine' }, legend: { display: true } },
      scales: { x: { stacked: true }, y: { stacked: true } },
    });

    click('.toggle-classroom-stats');
    await flushPromises();
    expect(chart(view)).toBeNull();
  });

  test('another classroom is read again; a classroom without results has no dataset', async () => {
    const { classroomId } = await createStatsClassroom(fx().database);
    const empty = await fx().database.createClassroom('Vide', 2026, { title: 'm', skills: [] });
    const view = await openPanel(classroomId);
    await until(() => expect(datasets(view)).toEqual(FIGURES));
    await view.wrapper.setProps({ classroomId: empty });
    await until(() => expect(chart(view)!.props('data')).toEqual({ labels: [...MONTHS], datasets: [] }));
    expect(emittedErrors()).toEqual([]);
  });

  test('a failing read is shown with its prefix and the figures shown before stay', async () => {
    const { classroomId } = await createStatsClassroom(fx().database);
    const other = await createStatsClassroom(fx().database, 'Les Grands');
    const view = await openPanel(classroomId);
    await until(() => expect(datasets(view)).toEqual(FIGURES));
    const connector = fx().database.getConnector();
    await connector.execute('ALTER TABLE student_skill RENAME TO hidden_skill');
    try {
      await view.wrapper.setProps({ classroomId: other.classroomId });
      await until(() =>
        expect(emittedErrors()).toEqual(['Problème SQL : getProgressByDomainByMonth - no such table: student_skill']),
      );
      expect(datasets(view)).toEqual(FIGURES);
    } finally {
      await connector.execute('ALTER TABLE hidden_skill RENAME TO student_skill');
    }
  });
});
