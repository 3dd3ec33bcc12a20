// The idle-lock watcher of a window. The rule itself is in crypto/idleLock; here are its inputs
// (presses, keys, wheel turns, visibility) and its one timer. A fired timer decides again instead of
// locking by itself, since it may wake before the visibility change is delivered.
import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { appLockVersion, appPinSet, idleTimeout, subscribeAppLock } from '../crypto/appLock';
import { idleLockDecision, noteActivity, noteVisibility, startIdleLock } from '../crypto/idleLock';

const ACTIONS = ['pointerdown', 'keydown', 'wheel'] as const;

/** Whether the lock shows, and the unlock that restarts the count. Counts only while `running`. */
export function useIdleLock(running: boolean): [locked: boolean, unlock: () => void] {
  const version = useSyncExternalStore(subscribeAppLock, appLockVersion);
  const [locked, setLocked] = useState(false);
  const pinSet = appPinSet();
  useEffect(() => {
    // With no PIN there is no lock, including one already shown.
    if (!pinSet) {
      setLocked(false);
      return;
    }
    // The lock screen's own touches are not activity: nothing listens while it shows.
    if (!running || locked) return;
    const timeout = idleTimeout();
    let state = startIdleLock(Date.now(), document.hidden);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const decide = () => {
      clearTimeout(timer);
      const decision = idleLockDecision(state, Date.now(), timeout);
      if (decision.kind === 'lock') setLocked(true);
      else if (decision.kind === 'wait') timer = setTimeout(decide, decision.ms);
    };
    const act = () => {
      state = noteActivity(state, Date.now());
      decide();
    };
    const visibility = () => {
      state = noteVisibility(state, document.hidden);
      decide();
    };
    for (const name of ACTIONS) window.addEventListener(name, act, { capture: true, passive: true });
    document.addEventListener('visibilitychange', visibility);
    decide();
    return () => {
      clearTimeout(timer);
      for (const name of ACTIONS) window.removeEventListener(name, act, { capture: true });
      document.removeEventListener('visibilitychange', visibility);
    };
  }, [pinSet, running, locked, version]);
  const unlock = useCallback(() => setLocked(false), []);
  return [locked && pinSet, unlock];
}
