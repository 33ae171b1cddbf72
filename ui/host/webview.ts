// The transport inside the program's web views: WebKit's script message
// handler with reply gives each call its own promise.
import type { HostEvent, Transport } from './transport';

interface ReplyHandler {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReplyHandler | undefined> };
    /** Called by the host for every event delivered to a listener of this page. */
    __tamarelEvent?: (event: HostEvent) => void;
  }
}

export const CHANNEL_NAME = 'tamarel';

export function webViewTransport(): Transport | null {
  const handler = window.webkit?.messageHandlers?.[CHANNEL_NAME];
  if (!handler) return null;
  return {
    invoke(cmd, argsJson) {
      // The whole call travels as one JSON text: only plain values cross.
      return handler.postMessage(`{"cmd":${JSON.stringify(cmd)},"args":${argsJson}}`);
    },
  };
}
