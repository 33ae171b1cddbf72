// @vitest-environment happy-dom
// The picture field on the real command runner: the file chooser's answer
// stood in for, the copy made by the real `copy_picture` into the data
// folder, and the value, the strips and the viewer as the teacher meets them.
import { existsSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { flushPromises } from '@vue/test-utils';
import { beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import PictureLoader from '@ui/components/PictureLoader.vue';
import { DataFolder } from '@ui/data/DataFolder';
import { jpegSize, writeJpeg } from '../../fixtures/pictures';
import { deferred } from '../support/deferred';
import { click, errorsFromNow, useViewsFixture, until } from '../support/viewsFixture';

vi.mock('quasar', () => import('../support/quasarClient'));

const fx = useViewsFixture();
let sources: string;
beforeAll(() => {
  sources = mkdtempSync(join(tmpdir(), 'tamarel-pictures-'));
});

/** A page holding the field, recording the value at each "change". */
function page(initial = '') {
  const value = ref(initial);
  const changes: string[] = [];
  const Page = defineComponent(() => () =>
    h(PictureLoader, {
      label: 'Photo du travail',
      modelValue: value.value,
      'onUpdate:modelValue': (v: string) => (value.value = v),
      onChange: () => changes.push(value.value),
    }),
  );
  return { Page, value, changes };
}

/**
 * Answers the file chooser with `answer` (null: the teacher cancelled) and
 * lets every other command through, `copy_picture` only once `copying` settles.
 */
function chooser(answer: string | null, copying: Promise<void> = Promise.resolve()) {
  const asked: unknown[] = [];
  const transport = fx().host.transport;
  const invoke = transport.invoke.bind(transport);
  vi.spyOn(transport, 'invoke').mockImplementation(async (cmd, args) => {
    if (cmd === 'openDialog') {
      asked.push(JSON.parse(args));
      return answer;
    }
    if (cmd === 'copy_picture') await copying;
    return invoke(cmd, args);
  });
  return asked;
}

/** The errors shown since the case began. */
let errors: () => unknown[] = () => [];
beforeEach(() => {
  errors = errorsFromNow(fx().host);
});
const picturesDir = () => DataFolder.getFilePath('pictures');
const pictures = () => (existsSync(picturesDir()) ? readdirSync(picturesDir()) : []);

describe('adding a picture', () => {
  test('a cancelled chooser says "Problème dans la sélection" and changes nothing', async () => {
    const { Page, value, changes } = page();
    const asked = chooser(null);
    await fx().mount(Page);
    click('.picture-loader-add');
    await until(() => expect(errors()).toEqual(['Problème dans la sélection']));
    expect(asked).toEqual([{ options: { multiple: false, filters: [{ name: 'Image', extensions: ['png', 'jpeg', 'jpg'] }] } }]);
    expect(value.value).toBe('');
    expect(changes).toEqual([]);
    expect(document.querySelector('.picture-loader-add')).not.toBeNull();
  });

  test('a photo named .JPG is copied reduced under a new UUID name keeping "JPG", with a spinner meanwhile', async () => {
    const source = join(sources, 'Photo de Léa.JPG');
    writeJpeg(source, 1200, 900);
    const copying = deferred<void>();
    chooser(source, copying.promise);
    const { Page, value, changes } = page();
    await fx().mount(Page);
    expect(document.querySelector('.picture-loader-label')?.textContent).toBe('Photo du travail');
    click('.picture-loader-add');
    await until(() => expect(document.querySelector('.picture-loader-spinner')).not.toBeNull());
    expect(document.querySelector('.picture-loader-add')).toBeNull();
    copying.resolve();

    await until(() => expect(changes).toHaveLength(1));
    expect(value.value).toMatch(/^pictures\/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.JPG$/);
    expect(changes).toEqual([value.value]);
    const copy = DataFolder.getFilePath(value.value);
    expect(jpegSize(copy)).toEqual({ width: 827, height: 620 });
    await flushPromises();
    expect(document.querySelector('.picture-loader-spinner')).toBeNull();
    expect(document.querySelector('.picture-loader-image img')?.getAttribute('src')).toBe(
      'asset://localhost/' + encodeURIComponent(copy),
    );
  });

  test.each([
    {
      name: 'a truncated JPEG',
      file: 'coupée.jpg',
      bytes: () => Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10]),
      message: 'Impossible de lire cette image : le fichier est endommagé ou incomplet.',
    },
    {
      name: 'a text file named .jpg',
      file: 'notes.jpg',
      bytes: () => Buffer.from('Ceci n’est pas une image.\n'),
      message: "Ce fichier n'est pas une image JPEG ou PNG.",
    },
    { name: 'a file that is gone', file: 'disparue.png', bytes: () => null, message: 'Fichier introuvable' },
  ])('$name: the host`s French text is shown, the value and the folder stay as they were', async ({ file, bytes, message }) => {
    const source = join(sources, file);
    const content = bytes();
    if (content) writeFileSync(source, content);
    const before = pictures();
    chooser(source);
    const { Page, value, changes } = page();
    await fx().mount(Page);
    click('.picture-loader-add');
    await until(() => expect(errors()).toHaveLength(1));
    expect(String(errors()[0])).toBe(message);
    await flushPromises();
    expect(value.value).toBe('');
    expect(changes).toEqual([]);
    expect(document.querySelector('.picture-loader-add')).not.toBeNull();
    expect(pictures()).toEqual(before);
  });
});

describe('a picture shown', () => {
  const stripped = () => ({
    view: document.querySelector('.picture-loader-view') !== null,
    remove: document.querySelector('.picture-loader-delete') !== null,
  });

  test('the strips show from the start, then follow the pointer; "delete" empties the value and leaves the file', async () => {
    await DataFolder.createDirectory('pictures');
    writeFileSync(DataFolder.getFilePath('pictures/ancienne.png'), 'déjà là');
    const { Page, value, changes } = page('pictures/ancienne.png');
    await fx().mount(Page);
    expect(document.querySelector('.picture-loader-add')).toBeNull();
    expect(stripped()).toEqual({ view: true, remove: true });
    const card = document.querySelector('.picture-loader-card')!;
    card.dispatchEvent(new MouseEvent('mouseleave'));
    await flushPromises();
    expect(stripped()).toEqual({ view: false, remove: false });
    card.dispatchEvent(new MouseEvent('mouseenter'));
    await flushPromises();
    expect(stripped()).toEqual({ view: true, remove: true });

    click('.picture-loader-delete');
    await flushPromises();
    expect(value.value).toBe('');
    expect(changes).toEqual(['']);
    expect(document.querySelector('.picture-loader-add')).not.toBeNull();
    expect(existsSync(DataFolder.getFilePath('pictures/ancienne.png'))).toBe(true);
  });

  test('a value set from outside is shown at once; the viewer opens on "visibility" and closes on the picture', async () => {
    const { Page, value } = page();
    await fx().mount(Page);
    value.value = 'pictures/autre élève.jpg';
    await flushPromises();
    const address = 'asset://localhost/' + encodeURIComponent(DataFolder.getFilePath('pictures/autre élève.jpg'));
    expect(document.querySelector('.picture-loader-image img')?.getAttribute('src')).toBe(address);

    click('.picture-loader-view');
    await until(() => expect(document.querySelector('.picture-viewer-image')?.getAttribute('src')).toBe(address));
    click('.picture-viewer-image');
    await until(() => expect(document.querySelector('.picture-viewer')).toBeNull());
  });
});
