// The one way from a page to the host: a command name and a JSON text of
// named arguments, answered once. The web view and the Node tests each
// provide their own transport; nothing else in the UI knows which is used.
export interface Transport {
  /** Resolves with the command's JSON result or rejects with the host's error text. */
  invoke(cmd: string, argsJson: string): Promise<unknown>;
}

/** An event as a listener receives it. */
export interface HostEvent<T = unknown> {
  event: string;
  windowLabel: string;
  payload: T;
  id: number;
}

let current: Transport | null = null;

export function setTransport(transport: Transport): void {
  current = transport;
}

/**
 * Calls a host command. Arguments are sent as a JSON text so that reactive
 * proxies or functions never reach the channel. Rejects with the error text
 * (a string), whatever the transport.
 */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!current) throw 'no host transport';
  let argsJson: string;
  try {
    argsJson = JSON.stringify(args);
  } catch (e) {
    throw `invalid args for command ${cmd}: ${String(e)}`;
  }
  try {
    return (await current.invoke(cmd, argsJson)) as T;
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
}
