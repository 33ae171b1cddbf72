// Recording a sorted photo against the real bridge and the real import: who
// gets a result or only the picture, the picture as the single import writes
// it, and nothing recorded when the import fails.
import { existsSync, mkdtempSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { DataFolder } from '@ui/data/DataFolder';
import { photoShare, recordPhoto } from '@ui/data/photoResults';
import { jpegSize, writeJpeg } from '../../fixtures/pictures';
import { type DatabaseFixture, openDatabaseFixture, refuse } from './databaseFixture';
import { gridModel } from './support';

describe('what a chosen pupil gets from a photo', () => {
  const photo = { skillId: 's1', month: 'Mars', comment: 'Collage', picture: 'pictures/new.jpg' };
  test.each([
    { name: 'no result yet', data: null, kind: 'new', result: { skillId: 's1', comment: 'Collage', obtainingMonth: 'Mars', valid: true, picture: 'pictures/new.jpg' } },
    {
      name: 'a result not validated, its month and comment replaced',
      data: '{"comment":"à revoir","obtainingMonth":"Janvier","valid":false,"picture":"pictures/old.jpg"}',
      kind: 'new',
      result: { skillId: 's1', comment: 'Collage', obtainingMonth: 'Mars', valid: true, picture: 'pictures/new.jpg' },
    },
    {
      name: 'validated without a picture: the result kept, the photo added',
      data: '{"skillId":"s1","comment":"seul","obtainingMonth":"Octobre","valid":true,"picture":""}',
      kind: 'picture',
      result: { skillId: 's1', comment: 'seul', obtainingMonth: 'Octobre', valid: true, picture: 'pictures/new.jpg' },
    },
    { name: 'validated with a picture: nothing', data: '{"obtainingMonth":"Octobre","valid":true,"picture":"pictures/old.jpg"}', kind: 'none', result: undefined },
    { name: 'a damaged text reads as no result', data: '{oops', kind: 'new', result: { skillId: 's1', comment: 'Collage', obtainingMonth: 'Mars', valid: true, picture: 'pictures/new.jpg' } },
  ])('$name', ({ data, kind, result }) => {
    const share = photoShare(data, photo);
    expect(share.kind).toBe(kind);
    // Strict: a photo without a note must not give results an empty "audio".
    if (share.kind !== 'none') expect(share.result).toStrictEqual(result);
  });

  const withNote = { ...photo, audio: 'sons/new.ogg' };
  test.each([
    { name: 'no result yet: the note comes with the photo', data: null, kind: 'new', audio: 'sons/new.ogg' },
    { name: 'validated without a picture or note: both added', data: '{"obtainingMonth":"Octobre","valid":true,"picture":""}', kind: 'picture', audio: 'sons/new.ogg' },
    {
      name: 'validated without a picture, with a note: the pupil’s note stays',
      data: '{"obtainingMonth":"Octobre","valid":true,"picture":"","audio":"sons/old.ogg"}',
      kind: 'picture',
      audio: 'sons/old.ogg',
    },
    { name: 'validated with a picture: nothing, note included', data: '{"valid":true,"obtainingMonth":"Mai","picture":"pictures/old.jpg"}', kind: 'none', audio: undefined },
  ])('a photo with a sound note, $name', ({ data, kind, audio }) => {
    const share = photoShare(data, withNote);
    expect(share.kind).toBe(kind);
    if (share.kind !== 'none') expect(share.result.audio).toBe(audio);
  });
});

describe('recording a photo', () => {
  let fx: DatabaseFixture;
  let photos: string;
  beforeAll(async () => {
    fx = await openDatabaseFixture();
    DataFolder.setDataPath(fx.cmd.home);
    photos = mkdtempSync(join(fx.cmd.home, 'photos-'));
  });
  afterAll(() => fx.close());
  afterEach(() => fx.reset());

  async function classroom() {
    const id = await fx.database.createClassroom('Les Grands', 2025, gridModel(1, 1, 1));
    const pupils = [await fx.database.createStudent(id, 'Adam'), await fx.database.createStudent(id, 'Léa'), await fx.database.createStudent(id, 'Zoé')];
    const [{ id: skill }] = await fx.select('SELECT id FROM classroom_skill WHERE classroom = ?1 AND depth = 2', [id]);
    return { id, pupils, skill: String(skill) };
  }
  const dataOf = async (student: string, skill: string) =>
    (await fx.select('SELECT data FROM student_skill WHERE student = ?1 AND id = ?2', [student, skill]))[0].data as string | null;

  test('one photo for three pupils: one 827-px picture, three results; a pupil already pictured keeps his', async () => {
    const c = await classroom();
    const src = join(photos, 'IMG_0001.JPG');
    writeJpeg(src, 1600, 1200);
    const kept = '{"skillId":"x","comment":"","obtainingMonth":"Octobre","valid":true,"picture":"pictures/old.jpg"}';
    await fx.execute('UPDATE student_skill SET data = ?1 WHERE student = ?2 AND id = ?3', [kept, c.pupils[2], c.skill]);
    const done = await recordPhoto({ src, classroomId: c.id, skillId: c.skill, students: c.pupils, month: 'Mars', comment: 'Collage' });
    expect(done.written).toEqual(c.pupils.slice(0, 2));
    expect(done.picture).toMatch(/^pictures\/[0-9a-f-]{36}\.JPG$/);
    expect(jpegSize(join(fx.cmd.home, done.picture!)).width).toBe(827);
    for (const pupil of c.pupils.slice(0, 2)) {
      expect(JSON.parse((await dataOf(pupil, c.skill))!)).toEqual({ skillId: c.skill, comment: 'Collage', obtainingMonth: 'Mars', valid: true, picture: done.picture });
    }
    expect(await dataOf(c.pupils[2], c.skill)).toBe(kept);
  });

  test('a note given with the photo is stored on each pupil the photo is written for', async () => {
    const c = await classroom();
    const src = join(photos, 'comptine.jpg');
    writeJpeg(src, 64, 48);
    const done = await recordPhoto({ src, classroomId: c.id, skillId: c.skill, students: c.pupils.slice(0, 2), month: 'Mars', comment: '', audio: 'sons/n.ogg' });
    for (const pupil of c.pupils.slice(0, 2)) {
      expect(JSON.parse((await dataOf(pupil, c.skill))!)).toEqual({ skillId: c.skill, comment: '', obtainingMonth: 'Mars', valid: true, picture: done.picture, audio: 'sons/n.ogg' });
    }
  });

  test('nobody to give the photo to: nothing imported', async () => {
    const c = await classroom();
    const src = join(photos, 'deja.jpg');
    writeJpeg(src, 64, 48);
    const kept = '{"valid":true,"obtainingMonth":"Mai","picture":"pictures/old.jpg"}';
    await fx.execute('UPDATE student_skill SET data = ?1 WHERE student = ?2 AND id = ?3', [kept, c.pupils[0], c.skill]);
    expect(await recordPhoto({ src, classroomId: c.id, skillId: c.skill, students: [c.pupils[0]], month: 'Mai', comment: '' })).toEqual({ written: [], picture: null });
  });

  test('a photo the import refuses records nothing, with the host’s French text', async () => {
    const c = await classroom();
    const src = join(photos, 'faux.jpg');
    writeFileSync(src, 'pas une image');
    const before = await Promise.all(c.pupils.map((pupil) => dataOf(pupil, c.skill)));
    await expect(recordPhoto({ src, classroomId: c.id, skillId: c.skill, students: c.pupils, month: 'Mars', comment: '' })).rejects.toMatch(/^[A-ZÉ][^E]/);
    expect(await Promise.all(c.pupils.map((pupil) => dataOf(pupil, c.skill)))).toEqual(before);
  });

  test('a refused write leaves the pupil as he was', async () => {
    const c = await classroom();
    const src = join(photos, 'ok.jpg');
    writeJpeg(src, 100, 80);
    const before = await dataOf(c.pupils[0], c.skill);
    await refuse(fx, 'UPDATE', 'student_skill');
    await expect(recordPhoto({ src, classroomId: c.id, skillId: c.skill, students: [c.pupils[0]], month: 'Mars', comment: '' })).rejects.toBeTruthy();
    expect(await dataOf(c.pupils[0], c.skill)).toBe(before);
    // The teacher's photo is never touched.
    expect(existsSync(src)).toBe(true);
  });
});
