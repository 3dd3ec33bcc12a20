// Keys that work anywhere in the workspace: Ctrl+K (or Cmd+K) opens global search, Escape leaves
// focus mode unless something inside already used it (a menu, a dialog, a completion list).
import { useEffect, useRef } from 'react';

export interface GlobalKeyActions {
  openGlobalSearch(): void;
  /** Whether Escape has focus mode to leave. */
  inFocus: boolean;
  leaveFocus(): void;
}

export function useGlobalKeys(actions: GlobalKeyActions): void {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        latest.current.openGlobalSearch();
        return;
      }
      if (event.key === 'Escape' && !event.defaultPrevented && latest.current.inFocus) {
        latest.current.leaveFocus();
      }
    };
    // Bubbling, so whatever has the focus gets the first word on Escape.
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);
}
