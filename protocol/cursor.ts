// The catch-up cursor is a promise ("I have everything up to N"): it never goes down, and never
// rises to or past the earliest time whose update failed to open (the damage floor), since a cursor
// past a missing update means that update is never asked for again.
import type { Clock } from './messages';

export function advancedClock(current: Clock, proposed: Clock, damagedFrom?: Clock): Clock {
  const ceiling = damagedFrom === undefined ? proposed : Math.min(proposed, damagedFrom - 1);
  return ceiling > current ? ceiling : current;
}

/** The floor only ever falls. */
export function lowerDamageFloor(current: Clock | undefined, clock: Clock): Clock {
  return current === undefined ? clock : Math.min(current, clock);
}
