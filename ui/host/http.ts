// The host's HTTP client, which reaches only the maker's web site.
import { invoke } from './transport';

const RESPONSE_TYPE_TEXT = 2;

interface HttpResponse<T> {
  url: string;
  status: number;
  headers: Record<string, string>;
  rawHeaders: Record<string, string[]>;
  data: T;
}

/**
 * The host could not make an HTTP client: unlike a failed request (an
 * offline machine, a site that is down), this is the program's own fault.
 */
export class HttpClientUnavailable extends Error {}

/**
 * GETs `url` and answers its status and body as text. Rejects with an
 * `HttpClientUnavailable` when no client could be made, else with the
 * request's error text.
 */
export async function getText(url: string, timeoutSeconds = 30): Promise<{ status: number; data: string }> {
  let client: number;
  try {
    client = await invoke<number>('createClient');
  } catch (e) {
    throw new HttpClientUnavailable(String(e));
  }
  try {
    const response = await invoke<HttpResponse<string>>('httpRequest', {
      client,
      options: { method: 'GET', url, timeout: timeoutSeconds, responseType: RESPONSE_TYPE_TEXT },
    });
    return { status: response.status, data: response.data };
  } finally {
    await invoke('dropClient', { client }).catch(() => {});
  }
}
