// The times a sound note shows, as a teacher reads them on a clock.

/** Whole seconds as "m:ss" ("0:07", "3:00"); anything that is not a length yet reads "0:00". */
export function clockText(seconds: number): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}
