// What a sound note shows: its times as a teacher reads them on a clock, and
// the loudness meter while recording.

/** Whole seconds as "m:ss" ("0:07", "3:00"); anything that is not a length yet reads "0:00". */
export function clockText(seconds: number): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

// The meter spans the last 60 dB below full scale: a child speaking at arm's
// length peaks far below full scale, and on a linear meter would barely move.
const METER_FLOOR_DB = -60;

/** A linear peak (0 to 1) as the meter's filling, from 0 (silence, or below the floor) to 1 (full scale). */
export function meterValue(peak: number): number {
  if (!Number.isFinite(peak) || peak <= 0) return 0;
  const db = 20 * Math.log10(peak);
  return Math.min(1, Math.max(0, 1 - db / METER_FLOOR_DB));
}
