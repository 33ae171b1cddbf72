// Local files are shown through the host's `asset` scheme: the whole
// absolute path travels as one percent-encoded component, so blanks, accents
// and "/" all survive.
export function convertFileSrc(path: string): string {
  return 'asset://localhost/' + encodeURIComponent(path);
}
