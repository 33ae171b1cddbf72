// @vitest-environment happy-dom
// A pupil's earlier school years on his page, on the real data layer: shown
// under his tree, read only, for a pupil who was moved on; absent for one in
// his first year.
import { flushPromises } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { QLayout, QPageContainer } from 'quasar';
import { defineComponent, h } from 'vue';
import { RouterView } from 'vue-router';
import { DataFolder } from '@ui/data/DataFolder';
import { convertFileSrc } from '@ui/host/asset';
import type { SkillResult, SkillsModel } from '@ui/data/types';
import { until, useViewsFixture, withText } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

const MODEL: SkillsModel = {
  title: 'Essai',
  skills: [
    {
      title: 'Langage',
      color: '#C40000',
      icon: 'fa-solid fa-comment',
      skills: [
        { title: 'Oral', skills: [{ title: 'Parler' }, { title: 'Écouter' }] },
        { title: 'Écrit', skills: [{ title: 'Tracer' }] },
      ],
    },
    { title: 'Agir', color: '#00A000', icon: 'fa-solid fa-person-running', skills: [{ title: 'Courir', skills: [{ title: 'Sauter' }] }] },
    { title: 'Explorer', color: '#0000A0', icon: 'fa-solid fa-globe', skills: [{ title: 'Le temps', skills: [{ title: 'Les jours' }] }] },
  ],
};

const Routed = defineComponent(() => () => h(QLayout, null, () => h(QPageContainer, null, () => h(RouterView))));

const result = (valid: boolean, obtainingMonth: string, comment = '', picture = ''): SkillResult => ({ valid, obtainingMonth, comment, picture });

const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent?.trim());

describe("a pupil's earlier years", () => {
  test('a pupil moved on sees each earlier year with its validated skills by domain, month, comment, photo and assessment', async () => {
    const { database } = fx();
    const first = await database.createClassroom('PS – Les Loups', 2024, MODEL);
    const lea = await database.createStudent(first, 'Léa');
    const skills = async (pupil: string) =>
      Object.fromEntries((await fx().sql<{ id: string; title: string }>('SELECT id, title FROM student_skill WHERE student = ?1', [pupil])).map((r) => [r.title, r.id]));
    let ids = await skills(lea);
    await database.updateStudentSkillOptions(lea, ids.Parler, result(true, 'Octobre', 'Avec ses mots', 'pictures/parler.jpg'));
    await database.updateStudentSkillOptions(lea, ids['Écouter'], result(false, 'Novembre', 'Pas encore'));
    await database.updateStudentSkillOptions(lea, ids.Sauter, result(true, 'Mai'));
    await database.updateStudentEvaluation(lea, '<div>Une <b>belle</b> année.</div>');
    const second = await database.moveToNextYear(first, { name: 'MS – Les Loups', model: MODEL, students: [lea] });
    const [leaMs] = await database.getStudents(second);
    ids = await skills(leaMs.id);
    await database.updateStudentSkillOptions(leaMs.id, ids.Tracer, result(true, 'Janvier'));
    // Nothing validated that year, and an assessment left empty by the editor.
    await database.updateStudentEvaluation(leaMs.id, '<div><br></div>');
    const third = await database.moveToNextYear(second, { name: 'GS – Les Loups', model: MODEL, students: [leaMs.id] });
    const [leaGs] = await database.getStudents(third);
    const zoe = await database.createStudent(third, 'Zoé');

    const view = await fx().mount(Routed);
    await view.store.changeClassroom(third);
    await view.router.push(`/${third}/${leaGs.id}`);
    await until(() => expect(texts('.earlier-year-heading')).toEqual(['2024-2025 – PS – Les Loups', '2025-2026 – MS – Les Loups']));

    expect(texts('.earlier-years-heading')).toEqual(['Années précédentes']);
    const [ps, ms] = document.querySelectorAll<HTMLElement>('.earlier-year');
    const skillsOf = (year: HTMLElement) =>
      [...year.querySelectorAll('.earlier-domain')].map((domain) => [
        domain.querySelector('.earlier-domain-title')?.textContent?.trim(),
        [...domain.querySelectorAll('.earlier-skill')].map((skill) => [
          skill.querySelector('.earlier-skill-title')?.textContent?.trim(),
          skill.querySelector('.earlier-skill-month')?.textContent?.trim(),
          skill.querySelector('.earlier-skill-comment')?.textContent?.trim() ?? '',
          skill.querySelector('.earlier-skill-picture img')?.getAttribute('src') ?? '',
        ]),
      ]);
    expect(skillsOf(ps)).toEqual([
      ['Langage', [['Parler', 'Octobre', 'Avec ses mots', convertFileSrc(DataFolder.getFilePath('pictures/parler.jpg'))]]],
      ['Agir', [['Sauter', 'Mai', '', '']]],
    ]);
    expect(ps.querySelector('.earlier-year-assessment')?.innerHTML).toBe('<div>Une <b>belle</b> année.</div>');
    expect(skillsOf(ms)).toEqual([['Langage', [['Tracer', 'Janvier', '', '']]]]);
    expect(ms.querySelector('.earlier-year-assessment')).toBeNull();

    // Read only: no field, no button, nothing to tick in the section.
    expect(document.querySelectorAll('.earlier-years input, .earlier-years button, .earlier-years textarea')).toHaveLength(0);
    // Under the tree, above the portrait and the assessment of this year.
    const section = document.querySelector('.earlier-years')!;
    expect(document.querySelector('.student-tree')!.compareDocumentPosition(section) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(section.compareDocumentPosition(withText('.portrait-heading', "Photo de l'élève")) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();

    // The middle year sees only the year before it; a pupil in his first year sees no section at all.
    await view.router.push(`/${third}/${zoe}`);
    await until(() => expect(document.querySelector('.student-name')?.textContent).toBe('Zoé'));
    await flushPromises();
    await until(() => expect(document.querySelector('.earlier-years')).toBeNull());
    await view.store.changeClassroom(second);
    await view.router.push(`/${second}/${leaMs.id}`);
    await until(() => expect(texts('.earlier-year-heading')).toEqual(['2024-2025 – PS – Les Loups']));
  });
});
