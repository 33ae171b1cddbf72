// @vitest-environment happy-dom
// The sorting screen on the real data layer and the real host commands (the
// system's chooser, which needs a window, answers the test's files): photos
// shown with their month and problems, one given to two pupils on a skill
// found by the accent-blind filter with a sound note, then "Ignorer".
import { mkdtempSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { flushPromises } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { choosePhotoFiles } from '@ui/host/photos';
import PhotoSortDialog from '@ui/views/photos/PhotoSortDialog.vue';
import { jpegBytes, withExifDate } from '../../../fixtures/pictures';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { standIn } from '../../support/standIn';
import { click, type, until, useViewsFixture, withText } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));
vi.mock('@ui/host/photos', async (original) => ({ ...(await original<typeof import('@ui/host/photos')>()), choosePhotoFiles: vi.fn() }));

const fx = useViewsFixture();

const card = (name: string) => document.querySelector(`.photo-card[data-name="${name}"]`);

describe('the sorting screen', () => {
  test('shows the photos as they come, then records one for two pupils and drops another', async () => {
    const classroom = await fx().database.createClassroom('Les Grands', 2025, SMALL_MODEL);
    const pupils: Record<string, string> = {};
    for (const name of ['Zoé', 'Adam', 'Léa']) pupils[name] = await fx().database.createStudent(classroom, name);
    const folder = mkdtempSync(join(fx().host.cmd.home, 'photos-'));
    const paths = {
      october: join(folder, 'octobre.JPG'),
      march: join(folder, 'mars.jpg'),
      old: join(folder, 'ancienne.jpg'),
      broken: join(folder, 'faux.jpg'),
    };
    writeFileSync(paths.october, withExifDate(jpegBytes(900, 600), '2025:10:14 09:30:00'));
    writeFileSync(paths.march, withExifDate(jpegBytes(600, 900), '2026:03:02 11:00:00'));
    writeFileSync(paths.old, withExifDate(jpegBytes(300, 200), '2025:08:30 11:00:00'));
    writeFileSync(paths.broken, 'pas une image');
    vi.mocked(choosePhotoFiles).mockResolvedValue(Object.values(paths));

    const view = await fx().mount(PhotoSortDialog, { classroomId: classroom, modelValue: true });
    await view.store.changeClassroom(classroom);
    await until(() => expect(document.querySelector('.choose-photo-files')).not.toBeNull());
    click('.choose-photo-files');
    await until(() => expect(document.querySelectorAll('.photo-thumbnail')).toHaveLength(3));
    await until(() => expect(card('faux.jpg')?.querySelector('.photo-problem-text')?.textContent?.trim()).toBe("Ce fichier n'est pas une image JPEG ou PNG."));
    expect(card('octobre.JPG')?.querySelector('.photo-date')?.textContent?.replace(/\s+/g, ' ').trim()).toBe('14/10/2025 09:30 · Octobre');
    expect(card('mars.jpg')?.querySelector('.photo-date')?.textContent?.replace(/\s+/g, ' ').trim()).toBe('02/03/2026 11:00 · Mars');
    expect(card('ancienne.jpg')?.querySelector('.photo-outside')?.textContent?.trim()).toBe("hors de l'année scolaire");
    expect(document.querySelectorAll('.photo-outside')).toHaveLength(1);
    expect([...document.querySelectorAll('.photo-pupils .q-checkbox__label')].map((e) => e.textContent?.trim())).toEqual(['Adam', 'Léa', 'Zoé']);

    // "ecout" finds "Écouter" alone; the empty filter gives the whole tree back, open.
    type('.photo-skill-filter', 'ecout');
    await until(() => expect([...document.querySelectorAll('.photo-skill-tree .q-tree__node--child')].map((e) => e.textContent?.trim())).toEqual(['Écouter']));
    type('.photo-skill-filter', '');
    await until(() => expect(withText('.photo-skill-tree .q-tree__node-header-content', 'Parler')).toBeTruthy());

    expect(document.querySelector('.photo-valid')?.hasAttribute('disabled')).toBe(true);
    (card('octobre.JPG') as HTMLElement).click();
    (withText('.photo-skill-tree .q-tree__node-header', 'Parler') as HTMLElement).click();
    for (const name of ['Adam', 'Zoé']) {
      // Each box answers from the choice as last drawn.
      withText('.photo-pupils .q-checkbox', name).click();
      await flushPromises();
    }
    type('.photo-comment', 'Sortie au parc');
    // A child telling about the outing, converted by a stand-in for the host.
    vi.stubGlobal('fetch', async () => new Response(new Blob(['OggS'])));
    standIn(fx().host.transport, { openDialog: () => '/tmp/parc.m4a', import_audio: () => ({ path: 'sons/parc.ogg', seconds: 9 }) });
    click('.photo-audio .audio-note-import');
    await until(() => expect(document.querySelector('.photo-audio .audio-note-play')).not.toBeNull());
    await flushPromises();
    expect(document.querySelector('.photo-valid')?.hasAttribute('disabled')).toBe(false);
    click('.photo-valid');
    await until(() => expect(card('octobre.JPG')).toBeNull());
    expect(view.notifications().map((n) => n.message)).toContain('1 photo triée');

    const rows = await fx().sql<{ student: string; data: string }>(
      "SELECT student, data FROM student_skill WHERE id = (SELECT id FROM classroom_skill WHERE title = 'Parler')",
    );
    const results = Object.fromEntries(rows.map((row) => [row.student, JSON.parse(row.data) as Record<string, unknown>]));
    for (const name of ['Adam', 'Zoé']) {
      expect(results[pupils[name]]).toMatchObject({ obtainingMonth: 'Octobre', valid: true, comment: 'Sortie au parc', audio: 'sons/parc.ogg' });
      expect(results[pupils[name]].picture).toMatch(/^pictures\/[0-9a-f-]{36}\.JPG$/);
    }
    expect(results[pupils['Léa']].valid).toBe(false);
    // Like the comment, the note spoke of the photos just sorted.
    expect(document.querySelector('.photo-audio .audio-note-import')).not.toBeNull();
    vi.unstubAllGlobals();

    // "Ignorer" drops a photo without recording anything.
    (card('mars.jpg')?.querySelector('.photo-ignore') as HTMLElement).click();
    await until(() => expect(card('mars.jpg')).toBeNull());
    expect([...document.querySelectorAll('.photo-card')].map((e) => e.getAttribute('data-name'))).toEqual(['ancienne.jpg', 'faux.jpg']);
  });
});
