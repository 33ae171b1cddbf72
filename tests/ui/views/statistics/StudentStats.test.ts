// @vitest-environment happy-dom
// The pupil's statistics panel on the real data layer: shown while asked
// for, the radar and the timeline read when shown and when the pupil
// changes, failures shown with what was there kept.
import { describe, expect, test, vi } from 'vitest';
import { Radar } from 'vue-chartjs';
import StudentStats from '@ui/views/statistics/StudentStats.vue';
import { ARTS, createStatsClassroom, LANGUAGE, WORLD } from '../../../fixtures/statsClassroom';
import { until, useViewsFixture, type MountedView } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));
vi.mock('vue-chartjs', () => import('./chartStubs'));

const fx = useViewsFixture();

const emittedErrors = () => fx().host.events.emitted.filter((e) => e.event === 'notify-error').map((e) => e.payload);

const LANGUAGE_LINES = ['Mobiliser le langage', 'dans toutes ses', 'dimensions'];
const WORLD_LINES = ['Explorer le monde'];
const ARTS_LINES = ['Agir, s’exprimer,', 'comprendre à travers les', 'activités artistiques'];

/** The radar's percentages by domain title: their order is the rows' order, which no query fixes. */
function percentages(view: MountedView) {
  const data = radar(view)?.props('data') as { labels: string[][]; datasets: { data: (number | null)[] }[] } | undefined;
  return data ? Object.fromEntries(data.labels.map((lines, i) => [lines.join(' '), data.datasets[0].data[i]])) : null;
}

function radar(view: MountedView) {
  const chart = view.wrapper.findComponent(Radar);
  return chart.exists() ? chart : null;
}

/** The timeline as shown: each month's title with its skills. */
function timeline(): { month: string; skills: string[] }[] {
  return [...document.querySelectorAll('.timeline-month')].map((entry) => ({
    month: entry.querySelector('.q-timeline__title')?.textContent?.trim() ?? '',
    skills: [...entry.querySelectorAll('.timeline-skill')].map((item) => item.textContent?.trim() ?? ''),
  }));
}

async function mountPanel(studentId: string, showed = true): Promise<MountedView> {
  return fx().mount(StudentStats, { studentId, showed });
}

const LEA = { [LANGUAGE]: 75, [WORLD]: 100, [ARTS]: null };

const LEA_TIMELINE = [
  { month: '', skills: ['Raconter'] },
  { month: 'Octobre', skills: ['Parler', 'Écouter', 'Se repérer dans la journée'] },
  { month: 'Mars', skills: ['Ordonner des images'] },
];

describe('StudentStats', () => {
  test('shown on demand: the radar of the domains and the timeline of the months', async () => {
    const { pupilIds } = await createStatsClassroom(fx().database);
    const view = await mountPanel(pupilIds[0], false);
    expect(document.querySelector('.student-stats')).toBeNull();

    await view.wrapper.setProps({ showed: true });
    await until(() => expect(percentages(view)).toEqual(LEA));
    expect(radar(view)!.props('data').labels).toEqual(expect.arrayContaining([LANGUAGE_LINES, WORLD_LINES, ARTS_LINES]));
    expect(radar(view)!.props('data').datasets[0]).toMatchObject({ backgroundColor: 'rgba(51,255,55,0.2)', borderColor: 'rgba(251,155,55,1)' });
    const options = radar(view)!.props('options');
    expect(options).toMatchObject({
      plugins: { title: { display: true, text: 'Compétences' }, legend: { display: false } },
      scales: { r: { suggestedMin: 0, suggestedMax: 100 } },
    });
    await until(() => expect(timeline()).toEqual(LEA_TIMELINE));

    await view.wrapper.setProps({ showed: false });
    expect(document.querySelector('.student-stats')).toBeNull();
  });

  test('another pupil reloads both views', async () => {
    const { pupilIds } = await createStatsClassroom(fx().database);
    const view = await mountPanel(pupilIds[0]);
    await until(() => expect(timeline()).toEqual(LEA_TIMELINE));
    await until(() => expect(percentages(view)).toEqual(LEA));

    await view.wrapper.setProps({ studentId: pupilIds[1] });
    await until(() =>
      expect(timeline()).toEqual([
        { month: 'Octobre', skills: ['Parler'] },
        { month: 'Novembre', skills: ['Se repérer dans la journée'] },
      ]),
    );
    await until(() => expect(percentages(view)).toEqual({ [LANGUAGE]: 25, [WORLD]: 50, [ARTS]: null }));
    expect(emittedErrors()).toEqual([]);
  });

  test('failing reads are shown with their prefixes and what was shown stays', async () => {
    const { pupilIds } = await createStatsClassroom(fx().database);
    const view = await mountPanel(pupilIds[0]);
    await until(() => expect(timeline()).toEqual(LEA_TIMELINE));
    await until(() => expect(percentages(view)).toEqual(LEA));
    const connector = fx().database.getConnector();
    await connector.execute('ALTER TABLE student_skill RENAME TO hidden_skill');
    try {
      await view.wrapper.setProps({ studentId: pupilIds[1] });
      await until(() =>
        expect([...emittedErrors()].sort()).toEqual([
          'Problème SQL : getStudentSkillsByMonth - no such table: student_skill',
          'Problème SQL : getStudentSkillsData - no such table: student_skill',
        ]),
      );
      expect(timeline()).toEqual(LEA_TIMELINE);
      expect(percentages(view)).toEqual(LEA);
    } finally {
      await connector.execute('ALTER TABLE hidden_skill RENAME TO student_skill');
    }
  });
});
