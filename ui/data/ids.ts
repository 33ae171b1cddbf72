// Every classroom, pupil, skill node and imported picture is named by a
// random version-4 UUID in lower-case text form.
export function newId(): string {
  return crypto.randomUUID();
}
