// Opening the print window on a document: a window already open is sent the
// document instead of refusing, and any other refusal reaches the caller.
import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, expect, test, vi } from 'vitest';
import { useStore } from '@ui/state/store';
import { showInPrintWindow } from '@ui/views/student/printWindow';

const host = vi.hoisted(() => ({ printNotebook: vi.fn(), emit: vi.fn(), readPrintData: vi.fn() }));
vi.mock('@ui/host/commands', () => ({ printNotebook: host.printNotebook }));
vi.mock('@ui/host/events', () => ({ emit: host.emit }));
vi.mock('@ui/state/printData', () => ({ readPrintData: host.readPrintData }));

beforeEach(() => {
  setActivePinia(createPinia());
  vi.clearAllMocks();
  host.readPrintData.mockImplementation(async (source: { printDocument: string }) => ({ asked: source.printDocument }));
});

test.each([
  { case: 'a window opened now asks for its data itself', refusal: null, sent: [] },
  { case: 'a window already open is sent the document', refusal: 'a window with label `print` already exists', sent: [['print-data', { asked: 'synthesis' }]] },
])('$case', async ({ refusal, sent }) => {
  if (refusal) host.printNotebook.mockRejectedValue(refusal);
  else host.printNotebook.mockResolvedValue(undefined);
  await showInPrintWindow('synthesis');
  expect(useStore().printDocument).toBe('synthesis');
  expect(host.emit.mock.calls).toEqual(sent);
});

test('another refusal is the caller’s, and nothing is sent', async () => {
  host.printNotebook.mockRejectedValue("Impossible d'ouvrir la fenêtre d'impression.");
  await expect(showInPrintWindow('booklet')).rejects.toBe("Impossible d'ouvrir la fenêtre d'impression.");
  expect(host.emit).not.toHaveBeenCalled();
  expect(useStore().printDocument).toBe('booklet');
});
