export type Timestamp = string;

export const DAY_MS = 86_400_000;

/** ISO 8601 UTC with milliseconds: such strings compare chronologically as strings. */
export function timestamp(ms: number = Date.now()): Timestamp {
  return new Date(ms).toISOString();
}

/** Whether a stored timestamp lies strictly more than `maxAgeMs` before `now`; unreadable ones never do. */
export function olderThan(value: unknown, maxAgeMs: number, now: number = Date.now()): boolean {
  if (typeof value !== 'string') return false;
  const at = Date.parse(value);
  return !Number.isNaN(at) && now - at > maxAgeMs;
}
