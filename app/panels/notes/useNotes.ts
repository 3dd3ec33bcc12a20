// Every note of the workspace, read once per change of the notes map and shared by every view that
// lists notes: with ten thousand notes one read costs tens of milliseconds, and a change of a task
// or a note's body must not pay it at all.
import { useSyncExternalStore } from 'react';
import type { NoteMeta } from '../../../core/model';
import { indexedTextVersion, subscribeIndexedText } from '../../search';
import type { Workspace } from '../../../core/workspace';
import { useShell } from '../shellContext';

interface NotesCache {
  notes: NoteMeta[] | null;
  listeners: Set<() => void>;
}

const caches = new WeakMap<Workspace, NotesCache>();

function cacheOf(workspace: Workspace): NotesCache {
  let cache = caches.get(workspace);
  if (!cache) {
    const made: NotesCache = { notes: null, listeners: new Set() };
    workspace.notes.observeDeep(() => {
      made.notes = null;
      for (const listener of [...made.listeners]) listener();
    });
    caches.set(workspace, made);
    cache = made;
  }
  return cache;
}

/** The notes as `listNotes` gives them (all states, newest first); the same array until one changes. */
export function readNotes(workspace: Workspace): NoteMeta[] {
  const cache = cacheOf(workspace);
  cache.notes ??= workspace.listNotes();
  return cache.notes;
}

export function subscribeNotes(workspace: Workspace, listener: () => void): () => void {
  const cache = cacheOf(workspace);
  cache.listeners.add(listener);
  return () => cache.listeners.delete(listener);
}

export function useNotes(): NoteMeta[] {
  const { workspace } = useShell();
  const read = () => readNotes(workspace);
  return useSyncExternalStore((listener) => subscribeNotes(workspace, listener), read, read);
}

/** The text index's version: a view that shows or searches note texts redraws when one changed. */
export function useIndexedTextVersion(): number {
  return useSyncExternalStore(subscribeIndexedText, indexedTextVersion, indexedTextVersion);
}
