// Opening the print window on one of the pupil's documents. The window asks
// for its data once open; one already open is sent the document at once, so
// that a click never leaves it showing the other one.
import { printNotebook } from '../../host/commands';
import { emit } from '../../host/events';
import { PRINT_DATA_EVENT, type PrintDocument } from '../../data/printContract';
import { readPrintData } from '../../state/printData';
import { useStore } from '../../state/store';

export async function showInPrintWindow(document: PrintDocument): Promise<void> {
  const store = useStore();
  store.setPrintDocument(document);
  try {
    await printNotebook();
    return;
  } catch {
    // Already open: it listens, and gets the document below.
  }
  await emit(PRINT_DATA_EVENT, await readPrintData(store));
}
