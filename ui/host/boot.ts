// Connects a page of the program to its host; called first by each page.
import { installEventReceiver } from './events';
import { setTransport } from './transport';
import { webViewTransport } from './webview';

export function connectToHost(): boolean {
  const transport = webViewTransport();
  if (!transport) return false;
  setTransport(transport);
  installEventReceiver(window);
  return true;
}
