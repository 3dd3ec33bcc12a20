// The start-up sequence: everything that must happen before the workspace is shown, in a fixed
// order, once per process.
import { initRootPersistence, workspace, ROOT_LOAD_TIMEOUT_MS } from './store';
import { probeIndexedDB, requestPersistentStorage } from './storage';
import { loadSearchIndex } from './search';
import { restartSync } from './sync/sync';
import { purgeExpiredNoteData } from './dataLifecycle';
import { completeRestore, prepareRestore } from './restoreAtStartup';
import { startMark as mark } from './startMarks';

/** How often finished task branches are archived while the application stays open (4 hours). */
export const ARCHIVE_INTERVAL_MS = 14_400_000;

let started: Promise<void> | null = null;

/**
 * Starts the sequence on the first call; every later call returns the same awaitable, so it runs
 * once even when the shell's start-up effect mounts twice. Recovering from a failed start means
 * reloading the interface.
 */
export function bootstrap(): Promise<void> {
  started ??= runStartup();
  return started;
}

async function runStartup(): Promise<void> {
  // A blocked store shows a clear error instead of an endless "Loading…".
  await probeIndexedDB();
  mark('probed');

  // A pending restore is taken here, and what it replaces is wiped before any store attaches:
  // once old data are loaded into memory, no cleaning of the disk removes them again.
  const pendingRestore = await prepareRestore();
  mark('restore-taken');

  await initRootPersistence(ROOT_LOAD_TIMEOUT_MS);
  mark('root-loaded');

  // The pending restore is applied here, made durable, and only then its request cleared.
  if (pendingRestore) await completeRestore(pendingRestore);

  // The text index is read only now, after the root document: both reads are long with many
  // notes, and side by side WebKit serves both of them more slowly than one after the other.
  // Texts of notes created before the index or arrived from elsewhere are filled in here, once.
  await loadSearchIndex(() => mark('texts-read'));
  mark('texts-loaded');

  // Data from a newer build fail here with SchemaTooNewError, before anything is written.
  workspace.runMigrations();
  mark('migrated');

  // Notes past their trash retention leave every storage layer, publications first.
  await purgeExpiredNoteData();
  mark('trash-purged');

  workspace.purgeExpiredTasks();

  keepArchivingCompletedBranches();

  // Never awaited: a refusal only shows in the settings.
  void requestPersistentStorage();

  // Synchronisation starts last and without waiting, then pending publication revocations are
  // retried: the application works with the server off exactly as without one.
  void restartSync().catch(() => undefined);
}

/** The application stays open for weeks: a check run only at launch would never run again. */
function keepArchivingCompletedBranches(): void {
  const archive = () => {
    workspace.archiveCompletedBranches();
  };
  archive();
  setInterval(archive, ARCHIVE_INTERVAL_MS);
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') archive();
    });
  }
}
