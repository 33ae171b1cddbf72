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
}

/** The chosen file or folder, or null when the user cancels. */
export function openDialog(options: OpenDialogOptions): Promise<string | null> {
  return invoke<string | null>('openDialog', { options });
}
