// The current sync status and reason, re-read on every change of whichever connection is current.
import { useSyncExternalStore } from 'react';
import { subscribeSyncStatus, syncReason, syncStatus } from '../../sync/sync';

export function useSyncStatus() {
  const status = useSyncExternalStore(subscribeSyncStatus, syncStatus, syncStatus);
  const reason = useSyncExternalStore(subscribeSyncStatus, syncReason, syncReason);
  return { status, reason };
}
