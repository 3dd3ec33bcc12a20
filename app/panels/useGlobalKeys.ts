// Keys that work anywhere in the workspace: Ctrl+K (or Cmd+K) opens global search, Escape leaves
// focus mode unless something inside already used it (a menu, a dialog, a completion list). Neither
// acts while a lock covers the workspace.
import { useEffect, useRef, type RefObject } from 'react';
import { takesKeys } from './ui/takesKeys';

export interface GlobalKeyActions {
  /** The workspace's element: the keys act only while it takes input. */
  workspace: RefObject<HTMLElement | null>;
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
      if (!takesKeys(latest.current.workspace.current)) return;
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
