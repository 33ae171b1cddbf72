// Opening the print window on one of the pupil's documents. The window asks
// for its data once open; one already open is sent the document at once, so
// that a click never leaves it showing the other one.
import { printNotebook } from '../../host/commands';
import { emit } from '../../host/events';
import { PRINT_DATA_EVENT, type PrintDocument } from '../../data/printContract';
import { readPrintData } from '../../state/printData';
import { useStore } from '../../state/store';

// How the host refuses to open a window it already shows.
const ALREADY_OPEN = /already exists/;

export async function showInPrintWindow(document: PrintDocument): Promise<void> {
  const store = useStore();
  store.setPrintDocument(document);
  try {
    await printNotebook();
    return;
  } catch (e) {
    // Already open: it listens, and gets the document below. Any other refusal is the caller's to show.
    if (!ALREADY_OPEN.test(String(e))) throw e;
  }
  await emit(PRINT_DATA_EVENT, await readPrintData(store));
}
