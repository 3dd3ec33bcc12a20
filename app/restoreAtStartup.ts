// The restore's two steps in the start-up sequence. The request stored before the restart is the
// only state that lives across it, and it is removed only after full success: until then every
// failure stops the start with its message and the next start tries again.
import type { PendingRestore } from './storage';
import { clearPendingRestore, takePendingRestore } from './storage';
import type { ParsedBackup } from '../core/backupFile';
import { applyCheckedBackups, checkedBackups } from './dataTransfer';
import { reportRestoreSkipped } from './restoreNotice';
import { startMark } from './startMarks';
import { rootPersistenceBarrier, wipeLocalData } from './store';

/**
 * Before any store attaches: takes the pending request, checks the file again (it may have been
 * damaged on disk since it was chosen) and deletes, strictly, what the restore replaces. Once old
 * data are loaded into memory, no cleaning of the disk removes them again.
 */
export interface PreparedRestore {
  pending: PendingRestore;
  /** The request's backups, checked: the copy after the wipe does not check them a second time. */
  backups: ParsedBackup[];
}

export async function prepareRestore(): Promise<PreparedRestore | null> {
  const pending = await takePendingRestore();
  if (!pending) return null;
  const backups = checkedBackups(pending.backup);
  startMark('restore-checked');
  await wipeLocalData(pending.previousNoteIds);
  return { pending, backups };
}

/** After the root store opened: copies the backup in, makes it durable, and only then clears the request. */
export async function completeRestore(prepared: PreparedRestore): Promise<void> {
  const skipped = await applyCheckedBackups(prepared.backups);
  startMark('restore-copied');
  // A copy in memory is not yet a durable replacement.
  await rootPersistenceBarrier();
  startMark('restore-durable');
  reportRestoreSkipped(skipped);
  await clearPendingRestore();
}
