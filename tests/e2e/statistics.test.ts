// The statistics panels in the real program, on a classroom whose pupils
// validated skills in two domains: the classroom's stacked bars, then a
// pupil's radar and timeline, read again for another pupil. The charts are
// checked by the colours painted on their canvas, and kept as screenshots.
import { afterEach, expect, it } from 'vitest';
import { createStatsClassroom, STATS_MODEL } from '../fixtures/statsClassroom';
import { startApp, waitFor, type RunningApp } from './support/app';
import { click, openPupil } from './support/interact';
import { preparedHome, shot, shown } from './support/page';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

/** How many pixels of each colour ("#RRGGBB") the canvas under `selector` shows. */
function painted(a: RunningApp, selector: string, colours: string[]): Promise<number[]> {
  return a.browser.execute(
    (s: string, wanted: string[]) => {
      const canvas = document.querySelector<HTMLCanvasElement>(s);
      const context = canvas?.getContext('2d');
      if (!canvas || !context || canvas.width === 0 || canvas.height === 0) return wanted.map(() => 0);
      const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const counts = new Map(wanted.map((c) => [c.toLowerCase(), 0]));
      const hex = (v: number) => v.toString(16).padStart(2, '0');
      for (let i = 0; i < pixels.length; i += 4) {
        if (pixels[i + 3] !== 255) continue;
        const colour = `#${hex(pixels[i])}${hex(pixels[i + 1])}${hex(pixels[i + 2])}`;
        const seen = counts.get(colour);
        if (seen !== undefined) counts.set(colour, seen + 1);
      }
      return wanted.map((c) => counts.get(c.toLowerCase()) ?? 0);
    },
    selector,
    colours,
  );
}

/** The timeline as shown: each month's title, then its skills. */
async function timeline(a: RunningApp): Promise<string[][]> {
  return a.browser.execute(() =>
    [...document.querySelectorAll('.timeline-month')].map((entry) => [
      (entry.querySelector('.q-timeline__title') as HTMLElement | null)?.innerText.trim() ?? '',
      ...[...entry.querySelectorAll<HTMLElement>('.timeline-skill')].map((item) => item.innerText.trim()),
    ]),
  );
}

it('draws the classroom bars and the pupil radar and timeline, and reads them again for another pupil', async () => {
  const home = await preparedHome(async ({ Database }) => {
    await createStatsClassroom(await Database.get());
  });
  app = await startApp({}, home);
  const a = app;
  await a.browser.setWindowSize(1280, 800);

  // The classroom: hidden until asked for, then one bar per month, in the two domains' colours.
  await shown(a, '.toggle-classroom-stats');
  expect(await a.browser.$('.classroom-stats-card').isExisting()).toBe(false);
  await a.browser.$('.toggle-classroom-stats').click();
  await shown(a, '.classroom-stats-card canvas');
  // A legend box alone is a few hundred pixels: a bar is thousands.
  await waitFor(
    async () => (await painted(a, '.classroom-stats-card canvas', ['#C40000', '#0FE523'])).every((n) => n > 2000),
    'the bars in both colours',
  );
  await a.browser.$('.classroom-stats-card').scrollIntoView();
  await shot(a, 'statistics-classroom.png');

  // Léa: the radar and her timeline, the skill without a month first.
  await openPupil(a, 'Léa');
  await a.browser.$('.toggle-student-stats').click();
  await shown(a, '.student-stats canvas');
  await waitFor(
    async () => (await painted(a, '.student-stats canvas', ['#FB9B37']))[0] > 100,
    'the radar line',
  );
  await waitFor(async () => (await timeline(a)).length === 3, 'the timeline of Léa');
  expect(await timeline(a)).toEqual([
    ['', 'Raconter'],
    ['Octobre', 'Parler', 'Écouter', 'Se repérer dans la journée'],
    ['Mars', 'Ordonner des images'],
  ]);
  await a.browser.$('.student-stats').scrollIntoView();
  await shot(a, 'statistics-pupil-lea.png');

  // Hugo: the open panel reads his figures.
  await openPupil(a, 'Hugo');
  await waitFor(async () => (await timeline(a))[0]?.[0] === 'Octobre', 'the timeline of Hugo');
  expect(await timeline(a)).toEqual([
    ['Octobre', 'Parler'],
    ['Novembre', 'Se repérer dans la journée'],
  ]);
  await waitFor(
    async () => (await painted(a, '.student-stats canvas', ['#FB9B37']))[0] > 100,
    'the radar line of Hugo',
  );
  await a.browser.$('.student-stats').scrollIntoView();
  await shot(a, 'statistics-pupil-hugo.png');
});

it("takes in a pupil's earlier year when asked: both years' months on the timeline, each named with its year", async () => {
  const home = await preparedHome(async ({ Database }) => {
    const database = await Database.get();
    const { classroomId, pupilIds } = await createStatsClassroom(database);
    const next = await database.moveToNextYear(classroomId, { name: 'Les Grands', model: STATS_MODEL, students: pupilIds });
    const lea = (await database.getStudents(next)).find((pupil) => pupil.name === 'Léa')!;
    const tree = await database.getStudentSkillsTree(lea.id);
    const peindre = tree[2].skills![0].skills!.find((skill) => skill.title === 'Peindre')!;
    await database.updateStudentSkillOptions(lea.id, peindre.id, { comment: '', obtainingMonth: 'Septembre', valid: true, picture: '' });
  });
  app = await startApp({}, home);
  const a = app;
  await a.browser.setWindowSize(1366, 768);

  await openPupil(a, 'Léa');
  await a.browser.$('.toggle-student-stats').click();
  await shown(a, '.student-stats canvas');
  await waitFor(async () => (await timeline(a)).length === 1, 'the timeline of this year');
  expect(await timeline(a)).toEqual([['Septembre', 'Peindre']]);
  await shown(a, '.include-earlier-years');
  expect(await a.browser.$('.include-earlier-years').getText()).toBe('Inclure les années précédentes');

  await click(a, '.include-earlier-years');
  await waitFor(async () => (await timeline(a)).length === 4, 'the timeline of both years');
  expect(await timeline(a)).toEqual([
    ['2026-2027', 'Raconter'],
    ['Octobre 2026', 'Parler', 'Écouter', 'Se repérer dans la journée'],
    ['Mars 2027', 'Ordonner des images'],
    ['Septembre 2027', 'Peindre'],
  ]);
  await waitFor(async () => (await painted(a, '.student-stats canvas', ['#FB9B37']))[0] > 100, 'the radar line of both years');
  await a.browser.$('.student-stats').scrollIntoView();
  await shot(a, 'statistics-pupil-earlier-years.png');

  // Hugo has the same earlier year: the choice stays on from one pupil to the next.
  await openPupil(a, 'Hugo');
  await waitFor(async () => (await timeline(a))[0]?.[0] === 'Octobre 2026', 'the timeline of Hugo over both years');
  expect(await timeline(a)).toEqual([
    ['Octobre 2026', 'Parler'],
    ['Novembre 2026', 'Se repérer dans la journée'],
  ]);
});
