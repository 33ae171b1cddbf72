// @vitest-environment happy-dom
// The pupil's statistics panel on the real data layer: shown while asked
// for, the radar and the timeline read when shown and when the pupil
// changes, failures shown with what was there kept.
import { describe, expect, test, vi } from 'vitest';
import { Radar } from 'vue-chartjs';
import StudentStats from '@ui/views/statistics/StudentStats.vue';
import { ARTS, createStatsClassroom, LANGUAGE, STATS_MODEL, WORLD } from '../../../fixtures/statsClassroom';
import { includeEarlierYears } from '@ui/views/statistics/earlierYearsChoice';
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

  // Léa's 2026-2027 results, then in 2027-2028 "Peindre" in September and "Chanter" in October.
  async function leaInHerSecondYear(): Promise<{ first: string; second: string }> {
    const database = fx().database;
    const { classroomId, pupilIds } = await createStatsClassroom(database);
    const next = await database.moveToNextYear(classroomId, { name: 'Les Grands', model: STATS_MODEL, students: [pupilIds[0]] });
    const [second] = await database.getStudents(next);
    const ids = new Map<string, string>();
    const walk = (nodes: { id: string; title: string; skills?: typeof nodes }[]) =>
      nodes.forEach((node) => {
        ids.set(node.title, node.id);
        walk(node.skills ?? []);
      });
    walk(await database.getClassroomSkillsTree(next));
    for (const [title, obtainingMonth] of [
      ['Peindre', 'Septembre'],
      ['Chanter', 'Octobre'],
    ]) {
      await database.updateStudentSkillOptions(second.id, ids.get(title)!, { comment: '', obtainingMonth, valid: true, picture: '' });
    }
    return { first: pupilIds[0], second: second.id };
  }

  test('with her earlier year: off at first, then her two years counted and her months named with their year', async () => {
    includeEarlierYears.value = false;
    // The host's events outlive a test: only this one's errors count.
    const errorsBefore = emittedErrors().length;
    const { first, second } = await leaInHerSecondYear();
    const view = await mountPanel(second);
    const thisYear = [
      { month: 'Septembre', skills: ['Peindre'] },
      { month: 'Octobre', skills: ['Chanter'] },
    ];
    await until(() => expect(timeline()).toEqual(thisYear));
    await until(() => expect(percentages(view)).toEqual({ [LANGUAGE]: 25, [WORLD]: null, [ARTS]: 50 }));
    await until(() => expect(document.querySelector('.include-earlier-years')?.textContent).toBe('Inclure les années précédentes'));
    expect(document.querySelector('.include-earlier-years [aria-checked]')?.getAttribute('aria-checked') ?? 'false').toBe('false');

    await view.wrapper.find('.include-earlier-years').trigger('click');
    await until(() =>
      expect(timeline()).toEqual([
        { month: '2026-2027', skills: ['Raconter'] },
        { month: 'Octobre 2026', skills: ['Parler', 'Écouter', 'Se repérer dans la journée'] },
        { month: 'Mars 2027', skills: ['Ordonner des images'] },
        { month: 'Septembre 2027', skills: ['Peindre'] },
        { month: 'Octobre 2027', skills: ['Chanter'] },
      ]),
    );
    // Language 3 of 4 then 1 of 4; the world 2 of 2 then none of 2; the arts none then 1 of 2.
    await until(() => expect(percentages(view)).toEqual({ [LANGUAGE]: 50, [WORLD]: 50, [ARTS]: 25 }));

    // Her first year has nothing before it: no choice, and her own year alone although the choice stays on.
    await view.wrapper.setProps({ studentId: first });
    await until(() => expect(timeline()).toEqual(LEA_TIMELINE));
    await until(() => expect(percentages(view)).toEqual(LEA));
    await until(() => expect(document.querySelector('.include-earlier-years')).toBeNull());
    expect(includeEarlierYears.value).toBe(true);
    expect(emittedErrors().slice(errorsBefore)).toEqual([]);
    includeEarlierYears.value = false;
  });
});
