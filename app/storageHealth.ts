// The one storage-failure state of a run. The document stores report into it from their write
// queues, outside any view, so it lives here rather than in the interface framework; the interface
// subscribes and turns read-only. The first failure is the cause; later ones are its echoes.
import type { Id } from '../core/ids';
import { tr } from './i18n';

export type StorageFailureScope = { kind: 'root' } | { kind: 'note'; noteId: Id };

export interface StorageFailure {
  scope: StorageFailureScope;
  message: string;
}

type Listener = (failure: StorageFailure) => void;

let current: StorageFailure | null = null;
const listeners = new Set<Listener>();

export function storageFailure(): StorageFailure | null {
  return current;
}

/** Calls the listener with the failure when one is reported; returns the function that unsubscribes. */
export function subscribeStorageFailure(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Records the first failure of the run and tells every subscriber; later reports change nothing. */
export function reportStorageFailure(scope: StorageFailureScope, error: unknown): void {
  if (current) return;
  current = { scope, message: errorText(error) || tr('local-storage-stopped-responding') };
  for (const listener of [...listeners]) listener(current);
}

/** The message an error carries, or empty; storage errors are not always instances of Error. */
function errorText(error: unknown): string {
  const message = (error as { message?: unknown } | null | undefined)?.message;
  return typeof message === 'string' ? message : '';
}
