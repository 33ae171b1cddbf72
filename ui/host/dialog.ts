// The system's file chooser, shown by the host.
import { invoke } from './transport';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: false;
  directory?: boolean;
  filters?: DialogFilter[];
  /** The folder the chooser opens in, when it exists. */
  folder?: string;
}

/** The chosen file or folder, or null when the user cancels. */
export function openDialog(options: OpenDialogOptions): Promise<string | null> {
  return invoke<string | null>('openDialog', { options });
}

export interface SaveDialogOptions {
  /** The file name proposed in the chooser. */
  defaultName?: string;
  filters?: DialogFilter[];
}

/** The path where the user chose to save, or null when the user cancels. */
export function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return invoke<string | null>('saveDialog', { options });
}
