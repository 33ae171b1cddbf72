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

/** GETs `url` and answers its status and body as text. */
export async function getText(url: string, timeoutSeconds = 30): Promise<{ status: number; data: string }> {
  const client = await invoke<number>('createClient');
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
