// @vitest-environment happy-dom
// A screen hears its bus event while mounted, and not after it is gone.
import { mount } from '@vue/test-utils';
import { expect, test } from 'vitest';
import { defineComponent, h } from 'vue';
import { useBusEvent } from '@ui/composables/useBusEvent';
import { BusEvent, useEventBus } from '@ui/state/bus';

test('the handler runs between mounting and unmounting only', () => {
  const heard: string[] = [];
  const Screen = defineComponent(() => {
    useBusEvent(BusEvent.CreateStudent, () => heard.push('create-student'));
    return () => h('div');
  });
  const bus = useEventBus();
  const wrapper = mount(Screen);
  bus.emit(BusEvent.CreateStudent);
  bus.emit(BusEvent.CreateStudents);
  wrapper.unmount();
  bus.emit(BusEvent.CreateStudent);
  expect(heard).toEqual(['create-student']);
});
