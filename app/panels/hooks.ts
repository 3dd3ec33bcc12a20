// How views follow the documents. The root document is the store: views read the Workspace
// directly and read again after each of its transactions. Note bodies are separate documents, so
// typing in a note re-reads nothing here.
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import type { Id } from '../../core/ids';
import type { Workspace } from '../../core/workspace';
import { withNoteBody, workspace as storeWorkspace } from '../store';

interface Counter {
  count: number;
  listeners: Set<() => void>;
}

const counters = new WeakMap<Workspace, Counter>();

// One transaction observer per workspace, however many views follow it.
function counterOf(workspace: Workspace): Counter {
  let counter = counters.get(workspace);
  if (!counter) {
    const made: Counter = { count: 0, listeners: new Set() };
    workspace.doc.on('afterTransaction', () => {
      made.count += 1;
      for (const listener of [...made.listeners]) listener();
    });
    counters.set(workspace, made);
    counter = made;
  }
  return counter;
}

/** Counts the root document's transactions; a view that reads it redraws after each one. */
export function useDocVersion(workspace: Workspace = storeWorkspace): number {
  const counter = counterOf(workspace);
  return useSyncExternalStore(
    (listener) => {
      counter.listeners.add(listener);
      return () => counter.listeners.delete(listener);
    },
    () => counter.count,
    () => counter.count,
  );
}

/**
 * Reads from the workspace again when the document changed or one of `inputs` did; between the two
 * it returns the same value, so a list built here keeps its identity.
 */
export function useQuery<T>(read: (workspace: Workspace) => T, inputs: readonly unknown[], workspace: Workspace = storeWorkspace): T {
  const version = useDocVersion(workspace);
  // The reader itself is a new function on every draw; what it depends on is in `inputs`.
  return useMemo(() => read(workspace), [version, workspace, ...inputs]);
}

export const NOTE_TEXT_DELAY_MS = 300;

/**
 * The plain text of one note body, for views outside the editor (the outline): read once the body
 * has loaded, then `delay` ms after the last change. A body that fails to load is left to the
 * storage failure report and reads as empty here.
 */
export function useNoteText(noteId: Id | null, delay: number = NOTE_TEXT_DELAY_MS): string {
  const [text, setText] = useState('');
  useEffect(() => {
    setText('');
    if (!noteId) return;
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let release: (() => void) | null = null;
    // The lease is held while the view shows the note, so the body is loaded once and its changes
    // arrive here; it ends when the note changes or the view goes.
    void withNoteBody(noteId, (body) =>
      new Promise<void>((resolve) => {
        if (cancelled) {
          resolve();
          return;
        }
        setText(body.toString());
        const observe = () => {
          if (timer) clearTimeout(timer);
          timer = setTimeout(() => {
            if (!cancelled) setText(body.toString());
          }, delay);
        };
        body.observe(observe);
        release = () => {
          body.unobserve(observe);
          resolve();
        };
      }),
    ).catch(() => undefined);
    return () => {
      cancelled = true;
      if (timer) clearTimeout(timer);
      release?.();
    };
  }, [noteId, delay]);
  return text;
}
