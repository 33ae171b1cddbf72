// The program itself and the desktop's opener.
import { invoke } from './transport';

/** Starts a new instance of the program and ends this one. */
export async function relaunch(): Promise<void> {
  await invoke('relaunch');
}

export function getAppVersion(): Promise<string> {
  return invoke<string>('getAppVersion');
}

export function platform(): Promise<string> {
  return invoke<string>('platform');
}

/** Opens a web, mail or telephone address with the desktop's default handler. */
export async function openAddress(address: string): Promise<void> {
  await invoke('open', { path: address });
}
