// The window's in-page event bus: a button on one screen opens a dialog held
// by another, a dialog tells a page to reload. Handlers run at once, in the
// order in which they subscribed, on a copy of the list taken when `emit`
// starts: a handler added or removed meanwhile counts from the next `emit`.
import mitt, { type Emitter, type Handler } from 'mitt';

/** Events of the main window's bus; none carries a payload. */
export const BusEvent = {
  CreateClassroom: 'create-classroom',
  CreateStudent: 'create-student',
  CreateStudents: 'create-students',
  EditClassroomName: 'edit-classroom-name',
  EditStudentName: 'edit-student-name',
  AddQuickSkill: 'add-quick-skill',
  ValidGroupSkill: 'valid-group-skill',
  SkillAdded: 'skill-added',
  StudentSkillAdded: 'student-skill-added',
  ShowSettings: 'show-settings',
  ShowAbout: 'show-about',
  ForceCheckUpdate: 'force-check-update',
  ShowPassword: 'show-password',
  PasswordValid: 'password-valid',
} as const;

export type BusEventName = (typeof BusEvent)[keyof typeof BusEvent];

type Events = Record<BusEventName, void>;

export interface EventBus {
  on(event: BusEventName, handler: () => void): void;
  /** Without a handler, removes every handler of the event. */
  off(event: BusEventName, handler?: () => void): void;
  emit(event: BusEventName): void;
}

export function createEventBus(): EventBus {
  // mitt already calls a copy of the handler list, in subscription order.
  const emitter: Emitter<Events> = mitt<Events>();
  return {
    on: (event, handler) => emitter.on(event, handler as Handler<void>),
    off: (event, handler) => emitter.off(event, handler as Handler<void> | undefined),
    emit: (event) => emitter.emit(event, undefined),
  };
}

// Each window loads its own page, so a module-wide bus is the window's bus.
const windowBus = createEventBus();

export function useEventBus(): EventBus {
  return windowBus;
}
