// The restore's two steps in the start-up sequence. The request stored before the restart is the
// only state that lives across it, and it is removed only after full success: until then every
// failure stops the start with its message and the next start tries again.
import type { PendingRestore } from './storage';
import { clearPendingRestore, takePendingRestore } from './storage';
import { applyRestoredBackup, validatePortableBackup } from './dataTransfer';
import { reportRestoreSkipped } from './restoreNotice';
import { rootPersistenceBarrier, wipeLocalData } from './store';

/**
 * Before any store attaches: takes the pending request, checks the file again (it may have been
 * damaged on disk since it was chosen) and deletes, strictly, what the restore replaces. Once old
 * data are loaded into memory, no cleaning of the disk removes them again.
 */
export async function prepareRestore(): Promise<PendingRestore | null> {
  const pending = await takePendingRestore();
  if (!pending) return null;
  validatePortableBackup(pending.backup);
  await wipeLocalData(pending.previousNoteIds);
  return pending;
}

/** After the root store opened: copies the backup in, makes it durable, and only then clears the request. */
export async function completeRestore(pending: PendingRestore): Promise<void> {
  const skipped = await applyRestoredBackup(pending.backup);
  // A copy in memory is not yet a durable replacement.
  await rootPersistenceBarrier();
  reportRestoreSkipped(skipped);
  await clearPendingRestore();
}
