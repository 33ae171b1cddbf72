// Notifications at the bottom of the main window, for about five seconds,
// or until the teacher closes them.
import { Notify } from 'quasar';

const SHOWN_FOR_MS = 5000;

export function notifyError(message: string): void {
  Notify.create({ message, color: 'negative', position: 'bottom', timeout: SHOWN_FOR_MS });
}

export function notifyConfirmation(message: string): void {
  Notify.create({ message, color: 'secondary', position: 'bottom', timeout: SHOWN_FOR_MS });
}

/** An error that stays on screen until the teacher closes it: a fault the teacher has to act upon. */
export function notifyLastingError(message: string): void {
  Notify.create({
    message,
    color: 'negative',
    position: 'bottom',
    timeout: 0,
    multiLine: true,
    classes: 'lasting-notification',
    actions: [{ label: 'Fermer', color: 'white', class: 'lasting-notification-close' }],
  });
}

const UNDO_FOR_MS = 10000;

/**
 * A confirmation that offers "Annuler" for ten seconds: for a change that
 * took something away from the teacher at one click. `undo` runs at most
 * once, when the button is pressed.
 */
export function notifyUndoable(message: string, undo: () => void): void {
  Notify.create({
    message,
    color: 'secondary',
    position: 'bottom',
    timeout: UNDO_FOR_MS,
    classes: 'undoable-notification',
    actions: [{ label: 'Annuler', color: 'white', class: 'undo-action', handler: undo }],
  });
}
