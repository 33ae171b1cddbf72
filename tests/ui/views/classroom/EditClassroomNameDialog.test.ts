// @vitest-environment happy-dom
// The classroom's rename dialog on the real data layer: the name stored, the
// tabs told, and a short confirmation only once the name is stored.
import { describe, expect, test, vi } from 'vitest';
import { BusEvent, useEventBus } from '@ui/state/bus';
import EditClassroomNameDialog from '@ui/views/classroom/EditClassroomNameDialog.vue';
import { SMALL_MODEL } from '../../../fixtures/smallModel';
import { standIn } from '../../support/standIn';
import { click, type, until, useViewsFixture } from '../../support/viewsFixture';

vi.mock('quasar', () => import('../../support/quasarClient'));

const fx = useViewsFixture();

async function openOn(name: string) {
  const id = await fx().database.createClassroom(name, 2026, SMALL_MODEL);
  const view = await fx().mount(EditClassroomNameDialog);
  view.store.setCurrentClassroom(id);
  useEventBus().emit(BusEvent.EditClassroomName);
  const input = () => document.querySelector<HTMLTextAreaElement>('.edit-classroom-name-dialog textarea');
  await until(() => expect(input()?.value).toBe(name));
  return view;
}

describe('renaming', () => {
  test('stores the name, updates the tabs and confirms with the new name', async () => {
    const view = await openOn('Les Grands');
    type('.edit-classroom-name-dialog .name-input', 'GS – Les Hérissons');
    click('.edit-classroom-name-dialog .name-submit');
    await until(() => expect(document.querySelector('.edit-classroom-name-dialog')).toBeNull());
    expect(await fx().sql('SELECT name FROM classroom')).toEqual([{ name: 'GS – Les Hérissons' }]);
    await until(() => expect(view.store.classrooms.map((c) => c.name)).toEqual(['GS – Les Hérissons']));
    expect(view.notifications()).toEqual([{ message: 'Classe renommée en « GS – Les Hérissons ».', color: 'secondary' }]);
  });

  test('a rename that fails shows the failure, confirms nothing and keeps the dialog', async () => {
    const view = await openOn('Les Grands');
    standIn(fx().host.transport, { 'plugin:sqlite-store|execute': () => Promise.reject('disk I/O error') });
    type('.edit-classroom-name-dialog .name-input', 'Les Moyens');
    click('.edit-classroom-name-dialog .name-submit');
    await until(() => expect(view.notifications()).toEqual([{ message: 'disk I/O error', color: 'negative' }]));
    // The data are cleaned through the host after the case.
    vi.restoreAllMocks();
    expect(document.querySelector('.edit-classroom-name-dialog')).not.toBeNull();
    expect(await fx().sql('SELECT name FROM classroom')).toEqual([{ name: 'Les Grands' }]);
  });
});
