// Notifications at the bottom of the main window, for about five seconds.
import { Notify } from 'quasar';

const SHOWN_FOR_MS = 5000;

export function notifyError(message: string): void {
  Notify.create({ message, color: 'negative', position: 'bottom', timeout: SHOWN_FOR_MS });
}

export function notifyConfirmation(message: string): void {
  Notify.create({ message, color: 'secondary', position: 'bottom', timeout: SHOWN_FOR_MS });
}
