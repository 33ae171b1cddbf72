// @vitest-environment happy-dom
// The result card's sound note on the real data layer, saved as the pupil
// page saves it: a note recorded is stored at once, the bin's "Annuler"
// gives it back unless another note came meanwhile, and a recording running
// when the teacher moves to another result is dropped rather than written
// into it.
import { flushPromises } from '@vue/test-utils';
import { Notify } from 'quasar';
import { beforeEach, expect, test, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import type { SkillResult, SkillsModel } from '@ui/data/types';
import SkillFormCard from '@ui/views/student/SkillFormCard.vue';
import { standIn } from '../../support/standIn';
import { click, useViewsFixture, until } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

const MODEL: SkillsModel = { title: 'Essai', skills: [{ title: 'Langage', skills: [{ title: 'Oral', skills: [{ title: 'Parler' }, { title: 'Chanter' }] }] }] };

beforeEach(() => {
  vi.stubGlobal('fetch', async () => new Response(new Blob(['OggS'])));
  vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:note');
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
  return () => vi.unstubAllGlobals();
});

async function pupil() {
  const classroom = await fx().database.createClassroom('Les Grands', 2025, MODEL);
  const lea = await fx().database.createStudent(classroom, 'Léa');
  const rows = await fx().sql<{ id: string; title: string }>('SELECT id, title FROM classroom_skill WHERE depth = 2');
  const skill = Object.fromEntries(rows.map((r) => [r.title, r.id]));
  return { lea, parler: skill['Parler'], chanter: skill['Chanter'] };
}

const stored = async (student: string, skill: string) =>
  JSON.parse((await fx().sql<{ data: string }>('SELECT data FROM student_skill WHERE student = ?1 AND id = ?2', [student, skill]))[0].data) as SkillResult;

/** The card as the pupil page holds it: each result it gives is stored. */
async function card(studentId: string, skillId: string) {
  const skill = ref(skillId);
  const Page = defineComponent(() => () =>
    h(SkillFormCard, {
      studentId,
      skillId: skill.value,
      onSave: (result: SkillResult) => void fx().database.updateStudentSkillOptions(studentId, skill.value, result),
    }),
  );
  await fx().mount(Page);
  await until(() => expect(document.querySelector('.audio-note')).not.toBeNull());
  return skill;
}

/** The "Annuler" of the notification that reads `message`. */
function undoOf(message: string): () => void {
  const call = vi.mocked(Notify.create).mock.calls.find(([options]) => (options as { message?: string }).message === message);
  if (!call) throw new Error(`no notification reads ${message}`);
  const { actions } = call[0] as { actions: { handler: () => void }[] };
  return actions[0].handler;
}

const messages = () => vi.mocked(Notify.create).mock.calls.map(([options]) => (options as { message?: string }).message);

test('a stopped recording is stored at once with the rest of the result', async () => {
  const { lea, parler } = await pupil();
  standIn(fx().host.transport, { start_audio_recording: () => ({}), stop_audio_recording: () => ({ path: 'sons/n.ogg', seconds: 3 }) });
  await card(lea, parler);
  click('.audio-note-record');
  await until(() => expect(document.querySelector('.audio-note-stop')).not.toBeNull());
  click('.audio-note-stop');
  await until(async () => expect((await stored(lea, parler)).audio).toBe('sons/n.ogg'));
  expect(await stored(lea, parler)).toMatchObject({ skillId: parler, valid: false, picture: '', comment: '' });
});

test.each([
  { name: 'gives the note back', meanwhile: null, back: 'sons/n.ogg' },
  { name: 'leaves a note recorded since', meanwhile: 'sons/autre.ogg', back: 'sons/autre.ogg' },
])('the bin, then "Annuler" $name; the rest of the result is untouched', async ({ meanwhile, back }) => {
  const { lea, parler } = await pupil();
  const result = { skillId: parler, comment: 'Une comptine', obtainingMonth: 'Octobre', valid: true, picture: 'pictures/p.jpg', audio: 'sons/n.ogg' };
  await fx().database.updateStudentSkillOptions(lea, parler, result);
  await card(lea, parler);
  await until(() => expect(document.querySelector('.audio-note-delete')).not.toBeNull());
  click('.audio-note-delete');
  // Gone from the stored result, not left as an empty member.
  await until(async () => expect(await stored(lea, parler)).not.toHaveProperty('audio'));
  expect(messages()).toContain('Son retiré');
  if (meanwhile) await fx().database.updateStudentSkillOptions(lea, parler, { ...result, audio: meanwhile });

  undoOf('Son retiré')();
  await until(() => expect(messages()).toContain('Son remis'));
  expect(await stored(lea, parler)).toEqual({ ...result, audio: back });
  await until(() => expect(document.querySelector('.audio-note-play')).not.toBeNull());
});

test('moving to another result while recording drops the recording, and that result is left as it was', async () => {
  const { lea, parler, chanter } = await pupil();
  const asked = standIn(fx().host.transport, { start_audio_recording: () => ({}), cancel_audio_recording: () => ({}) });
  const before = await stored(lea, chanter);
  const skill = await card(lea, parler);
  click('.audio-note-record');
  await until(() => expect(document.querySelector('.audio-note-stop')).not.toBeNull());
  skill.value = chanter;
  await until(() => expect(asked('cancel_audio_recording')).toHaveLength(1));
  fx().host.events.send('audio-recording-ended', { path: 'sons/tard.ogg', seconds: 180 });
  await fx().host.idle();
  await flushPromises();
  expect(await stored(lea, chanter)).toEqual(before);
  expect(document.querySelector('.audio-note-record')).not.toBeNull();
});
