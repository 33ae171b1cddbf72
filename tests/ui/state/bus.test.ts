// The in-page event bus: order of the handlers and changes of the list while
// an event is being delivered.
import { describe, expect, test } from 'vitest';
import { BusEvent, createEventBus } from '@ui/state/bus';

describe('event bus', () => {
  test('calls every handler of the event, first subscribed first, and only those', () => {
    const bus = createEventBus();
    const calls: string[] = [];
    bus.on(BusEvent.AddQuickSkill, () => calls.push('first'));
    bus.on(BusEvent.AddQuickSkill, () => calls.push('second'));
    bus.on(BusEvent.SkillAdded, () => calls.push('other event'));
    bus.emit(BusEvent.AddQuickSkill);
    expect(calls).toEqual(['first', 'second']);
  });

  test('a handler added or removed during an emit counts from the next emit', () => {
    const bus = createEventBus();
    const calls: string[] = [];
    const late = () => calls.push('late');
    const removed = () => calls.push('removed');
    bus.on(BusEvent.ShowAbout, () => {
      calls.push('first');
      bus.on(BusEvent.ShowAbout, late);
      bus.off(BusEvent.ShowAbout, removed);
    });
    bus.on(BusEvent.ShowAbout, removed);
    bus.emit(BusEvent.ShowAbout);
    expect(calls).toEqual(['first', 'removed']);
    calls.length = 0;
    bus.emit(BusEvent.ShowAbout);
    expect(calls).toEqual(['first', 'late']);
  });

  test('off removes one handler, or every handler of the event without one', () => {
    const bus = createEventBus();
    const calls: string[] = [];
    const a = () => calls.push('a');
    const b = () => calls.push('b');
    const elsewhere = () => calls.push('elsewhere');
    bus.on(BusEvent.CreateStudent, a);
    bus.on(BusEvent.CreateStudent, b);
    bus.on(BusEvent.CreateStudents, elsewhere);
    // A handler that never subscribed removes nothing (not the last one).
    bus.off(BusEvent.CreateStudent, () => {});
    bus.off(BusEvent.CreateStudent, a);
    bus.emit(BusEvent.CreateStudent);
    expect(calls).toEqual(['b']);
    bus.off(BusEvent.CreateStudent);
    bus.emit(BusEvent.CreateStudent);
    bus.emit(BusEvent.CreateStudents);
    expect(calls).toEqual(['b', 'elsewhere']);
  });

  test('an event nobody hears does nothing', () => {
    const bus = createEventBus();
    expect(() => bus.emit(BusEvent.ForceCheckUpdate)).not.toThrow();
  });
});
