// @vitest-environment happy-dom
// The classroom creation assistant on the real data layer: its three steps,
// the school years of the day, the models, and the classroom it creates.
import { flushPromises } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { BusEvent, useEventBus } from '@ui/state/bus';
import CreateClassroomDialog from '@ui/views/classroom/CreateClassroomDialog.vue';
import { currentSchoolYear, schoolYearOptions } from '@ui/views/classroom/schoolYears';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { click, pageText, press, type, until, withText, useViewsFixture } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

test.each([
  { day: new Date(2026, 0, 1), running: 2025 },
  { day: new Date(2026, 7, 31, 23, 59), running: 2025 },
  { day: new Date(2026, 8, 1), running: 2026 },
  { day: new Date(2026, 11, 31, 23, 59), running: 2026 },
])('on $day the running school year starts in $running; one before and two after are offered', ({ day, running }) => {
  expect(currentSchoolYear(day)).toBe(running);
  expect(schoolYearOptions(day)).toEqual(
    [running - 1, running, running + 1, running + 2].map((y) => ({ label: `${y}-${y + 1}`, value: y })),
  );
});

async function open(props = { cancellable: false }) {
  const view = await fx().mount(CreateClassroomDialog, props);
  await view.router.push('/elsewhere');
  useEventBus().emit(BusEvent.CreateClassroom);
  await until(() => expect(document.querySelector('.create-classroom-dialog')).not.toBeNull());
  return view;
}

const activeStep = () => document.querySelector('.q-stepper__tab--active')?.textContent?.trim();

/** Opens the drop-down list of `selector` and picks the option that reads `label`. */
async function choose(selector: string, label: string) {
  click(`${selector} .q-field__control`);
  await until(() => withText('.q-menu .q-item', label));
  withText('.q-menu .q-item', label).click();
  await flushPromises();
}

const shownValue = (selector: string) => document.querySelector(`${selector} .q-field__native`)?.textContent?.trim();

describe('steps', () => {
  test('an empty name is flagged and keeps the assistant on step 1, by the button and by Enter; no line break gets in', async () => {
    await open();
    expect(activeStep()).toContain('Nom de la classe');
    expect(document.querySelector<HTMLTextAreaElement>('.classroom-name textarea')!.value).toBe('Ma classe');
    type('.classroom-name', '');
    await flushPromises();
    expect(pageText()).toContain('Le nom ne peut pas être vide');
    click('.step-next');
    press('.classroom-name');
    await new Promise((r) => setTimeout(r, 250));
    expect(activeStep()).toContain('Nom de la classe');

    type('.classroom-name', 'Les\r\nGrands\n');
    await flushPromises();
    expect(document.querySelector<HTMLTextAreaElement>('.classroom-name textarea')!.value).toBe('LesGrands');
    expect(pageText()).not.toContain('Le nom ne peut pas être vide');
    press('.classroom-name');
    await until(() => expect(activeStep()).toContain('Année scolaire'));
  });

  test('in May 2026 the running year 2025/2026 is chosen among four; a GS name gets the Grande section model', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 4, 12));
    const view = await open();
    type('.classroom-name', 'GS – Les Hérissons');
    click('.step-next');
    await until(() => expect(activeStep()).toContain('Année scolaire'));
    expect(shownValue('.school-year')).toBe('2025-2026');
    click('.school-year .q-field__control');
    await until(() => expect(document.querySelectorAll('.q-menu .q-item')).toHaveLength(4));
    expect([...document.querySelectorAll('.q-menu .q-item')].map((i) => i.textContent?.trim())).toEqual([
      '2024-2025',
      '2025-2026',
      '2026-2027',
      '2027-2028',
    ]);
    withText('.q-menu .q-item', '2025-2026').click();
    click('.step-next');
    await until(() => expect(activeStep()).toContain('Modèle des compétences'));
    expect(shownValue('.model-name')).toBe('Grande section');
    click('.step-next');
    await until(() => expect(view.router.currentRoute.value.path).not.toBe('/elsewhere'));
    expect(await fx().sql('SELECT name, startYear, archived FROM classroom')).toEqual([
      { name: 'GS – Les Hérissons', startYear: 2025, archived: 0 },
    ]);
    // A skill only the Grande section model holds.
    expect(await fx().sql("SELECT count(*) AS n FROM classroom_skill WHERE title = 'J''associe des mots qui riment.'")).toEqual([
      { n: 1 },
    ]);
  });
});

describe('creation', () => {
  test('from an empty built-in model: its domains and main skills; the address is replaced; back to step 1 with name, year and model kept', async () => {
    const view = await open();
    type('.classroom-name', 'Les Petits');
    click('.step-next');
    await until(() => expect(activeStep()).toContain('Année scolaire'));
    await choose('.school-year', schoolYearOptions(new Date())[2].label);
    click('.step-next');
    await until(() => expect(activeStep()).toContain('Modèle des compétences'));
    expect(shownValue('.model-name')).toBe('Petite section');
    click('.model-name .q-field__control');
    await until(() => expect(document.querySelectorAll('.q-menu .q-item')).toHaveLength(6));
    expect([...document.querySelectorAll('.q-menu .q-item')].map((i) => i.textContent?.trim())).toEqual([
      'Petite section',
      'Moyenne section',
      'Grande section',
      'Petite section (vide)',
      'Moyenne section (vide)',
      'Grande section (vide)',
    ]);
    withText('.q-menu .q-item', 'Petite section (vide)').click();
    // The preview opens on the chosen model's domains.
    await until(() => expect(document.querySelector('.model-preview')?.textContent).toContain('Explorer le monde'));
    // No classroom yet: no choice of an existing one.
    expect(document.querySelector('.models-from-classrooms')).toBeNull();

    // Back and forth keeps what was chosen.
    click('.step-back');
    await until(() => expect(activeStep()).toContain('Année scolaire'));
    click('.step-back');
    await until(() => expect(activeStep()).toContain('Nom de la classe'));
    click('.step-next');
    click('.step-next');
    await until(() => expect(activeStep()).toContain('Modèle des compétences'));
    expect(shownValue('.model-name')).toBe('Petite section (vide)');

    const historyBefore = window.history.length;
    click('.step-next');
    await until(() => expect(view.router.currentRoute.value.path).not.toBe('/elsewhere'));
    const [classroom] = await fx().sql<{ id: string; name: string; startYear: number }>('SELECT * FROM classroom');
    expect(classroom).toMatchObject({ name: 'Les Petits', startYear: new Date().getFullYear() + 1 });
    expect(view.router.currentRoute.value.path).toBe('/' + classroom.id);
    expect(window.history.length).toBe(historyBefore);
    const depths = await fx().sql<{ depth: number; n: number }>(
      'SELECT depth, COUNT(*) AS n FROM classroom_skill GROUP BY depth ORDER BY depth',
    );
    expect(depths.map((d) => d.depth)).toEqual([0, 1]);
    await until(() => expect(view.store.classrooms.map((c) => c.name)).toEqual(['Les Petits']));
    await until(() => expect(document.querySelector('.create-classroom-dialog')).toBeNull());
    expect(view.notifications()).toEqual([{ message: 'Classe « Les Petits » créée.', color: 'secondary' }]);

    useEventBus().emit(BusEvent.CreateClassroom);
    await until(() => expect(activeStep()).toContain('Nom de la classe'));
    expect(document.querySelector<HTMLTextAreaElement>('.classroom-name textarea')!.value).toBe('Les Petits');
  });

  test("from an existing classroom's tree; a classroom without skills shows the data layer's message and keeps the built-in models", async () => {
    const source = await fx().database.createClassroom('Moyens A', 2025, SMALL_MODEL);
    const view = await open({ cancellable: true });
    await view.store.updateClassrooms();
    click('.step-next');
    click('.step-next');
    await until(() => expect(activeStep()).toContain('Modèle des compétences'));
    click('.models-from-classrooms');
    await until(() => expect(shownValue('.model-name')).toBe('Moyens A'));
    await until(() => expect(document.querySelector('.model-preview')?.textContent).toContain(SMALL_MODEL.skills[0].title));
    click('.step-next');
    await until(() => expect(view.router.currentRoute.value.path).not.toBe('/elsewhere'));
    const created = String(view.router.currentRoute.value.params.classroomId);
    const tree = (id: string) => fx().sql(`SELECT title, depth, options FROM classroom_skill WHERE classroom = ?1 ORDER BY rowid`, [id]);
    expect(await tree(created)).toEqual(await tree(source));
    const sharedIds = await fx().sql('SELECT a.id FROM classroom_skill a JOIN classroom_skill b ON a.id = b.id AND a.rowid <> b.rowid');
    expect(sharedIds).toEqual([]);

    // A classroom row without a tree cannot be a model.
    const empty = await fx().database.createClassroom('Vide', 2025, { title: '', skills: [] }).catch(() => null);
    expect(empty).toBeNull();
    await view.store.updateClassrooms();
    useEventBus().emit(BusEvent.CreateClassroom);
    await until(() => expect(activeStep()).toContain('Nom de la classe'));
    click('.step-next');
    click('.step-next');
    await until(() => expect(activeStep()).toContain('Modèle des compétences'));
    // The box stays as it was left; unticked, the built-in models come back at once.
    const ticked = () => document.querySelector('.models-from-classrooms')?.getAttribute('aria-checked');
    expect(ticked()).toBe('true');
    click('.models-from-classrooms');
    await until(() => expect(shownValue('.model-name')).toBe('Petite section'));
    click('.models-from-classrooms');
    // Announced as every AppError is, for the shell to show.
    await until(() =>
      expect(fx().host.events.emitted).toContainEqual({
        event: 'notify-error',
        payload: expect.stringMatching(/^Impossible d'obtenir les compétences de la classe /),
      }),
    );
    await flushPromises();
    expect(shownValue('.model-name')).toBe('Petite section');
    expect(ticked()).toBe('false');
  });
});
