// The idle rule, apart from the interface so that it is checked by calling it. The count runs from
// the last action inside the program; time in the background is neither reset nor paused, and
// coming back is not an action, or the lock would never come.
export interface IdleLockState {
  lastActive: number;
  background: boolean;
}

export type IdleLockDecision = { kind: 'lock' } | { kind: 'wait'; ms: number } | { kind: 'sleep' };

export function startIdleLock(now: number, hidden: boolean): IdleLockState {
  return { lastActive: now, background: hidden };
}

export function noteActivity(state: IdleLockState, now: number): IdleLockState {
  return { ...state, lastActive: now };
}

export function noteVisibility(state: IdleLockState, hidden: boolean): IdleLockState {
  return { ...state, background: hidden };
}

export function idleLockDecision(state: IdleLockState, now: number, timeoutMs: number): IdleLockDecision {
  if (state.background) return { kind: 'sleep' };
  const remaining = timeoutMs - (now - state.lastActive);
  return remaining <= 0 ? { kind: 'lock' } : { kind: 'wait', ms: remaining };
}
