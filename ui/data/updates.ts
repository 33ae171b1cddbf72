// The check for a newer version on the maker's web site, and the addresses
// that go with it. The text handling is kept apart from the requests so that
// it can be tried without a network.
import site from '../../site.json';
import { getText } from '../host/http';

/** The maker's web site (site.json, shared with the program); a build can point it elsewhere. */
export const MAKER_SITE: string = (import.meta.env.VITE_TAMAREL_SITE_URL as string | undefined) || site.url;

const REQUEST_TIMEOUT_SECONDS = 30;

// The host's HTTP command starts its error text so when the request itself
// failed (no network, no name resolution, a refused connection, a time-out),
// as opposed to an address it refused or an answer it could not read.
const TRANSPORT_FAILURE = 'HTTP request failed: ';

/** True when a request's failure says the site could not be reached at all. */
export function siteUnreachable(failure: unknown): boolean {
  return typeof failure === 'string' && failure.startsWith(TRANSPORT_FAILURE);
}

/** Keeps only digits and points: "v1.2.3\n" is version 1.2.3. */
export function cleanVersion(answer: string): string {
  return answer.replace(/[^0-9.]/g, '');
}

/**
 * Makes the site's change list readable in a plain text field: a "## " heading
 * becomes its text followed by " :", a "* " item becomes "- " and its text.
 */
export function rewriteChangeList(text: string): string {
  return text.replace(/## ([^\r\n]*)/g, '$1 :').replace(/\* ([^\r\n]*)/g, '- $1');
}

/** Where the new version's installer for this system is downloaded from. */
export function downloadAddress(system: string, version: string, site = MAKER_SITE): string {
  let file: string;
  if (system === 'linux') file = `tamarel_${version}_amd64.deb`;
  else if (system === 'darwin') file = `Tamarel_${version}_x64.dmg`;
  else file = `Tamarel_${version}_x64_fr-FR.msi`;
  return `${site}/downloads/${file}`;
}

/**
 * The version that the site announces when it differs in any way from
 * `current` (a lower one too), null when they are equal. Fails when the site
 * cannot be reached; an error page's answer is read like any other.
 */
export async function newerVersion(current: string, site = MAKER_SITE): Promise<string | null> {
  const answer = await getText(`${site}/version`, REQUEST_TIMEOUT_SECONDS);
  const version = cleanVersion(answer.data);
  return version === current ? null : version;
}

/** The site's change list, rewritten for display. */
export async function fetchChangeList(site = MAKER_SITE): Promise<string> {
  const answer = await getText(`${site}/changelog`, REQUEST_TIMEOUT_SECONDS);
  return rewriteChangeList(answer.data);
}
