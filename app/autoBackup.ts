// Automatic backups: every three days a temporary copy into the chosen folder (the previous one is
// deleted only after the new one was written), about once a month a permanent one, and where no
// folder is chosen an honest reminder to download a copy. The settings live in their own database,
// beside the spaces, since they concern the whole installation.
import { manualBackupFilename, monthlyBackupFilename, temporaryBackupFilename } from './backupNames';
import {
  dueKinds,
  failedWrite,
  isSnoozed,
  markedSavedManually,
  reminderSettings,
  scheduleAfterSuccess,
  snoozed,
  storedSettings,
  type BackupCheck,
  type BackupKind,
  type BackupSettings,
} from './backupSchedule';
import { completeInstallationBackup, downloadInstallationBackup } from './dataTransfer';
import { tr } from './i18n';
import { openSingleStoreDatabase, transactionCommitted } from './storage';
import {
  isPermissionLost,
  pickBackupFolder,
  regainFolderAccess,
  removeOtherTemporaryBackups,
  revealFolder,
  saveBackupIntoDownloads,
  supportsAnyFolder,
  supportsNativeFolder,
  writeIntoFolder,
  type FolderTarget,
} from './sync/folder';

export const BACKUP_DB = 'zeku:autobackup';
const STORE = 'settings';
const KEY = 'current';

let hasCloudAccount: () => boolean = () => false;

/** The account installs its answer when it comes: with the server holding a copy, reminders stay quiet. */
export function setCloudAccountPresence(next: () => boolean): void {
  hasCloudAccount = next;
}

export function hasCloudAccountOnDevice(): boolean {
  return hasCloudAccount();
}

const listeners = new Set<() => void>();

export function subscribeBackup(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function openSettingsDatabase(): Promise<IDBDatabase> {
  return openSingleStoreDatabase(BACKUP_DB, STORE);
}

async function readStored(): Promise<BackupSettings | null> {
  const db = await openSettingsDatabase();
  try {
    return await new Promise<BackupSettings | null>((resolve) => {
      try {
        const read = db.transaction(STORE, 'readonly').objectStore(STORE).get(KEY);
        read.onsuccess = () => resolve(storedSettings(read.result));
        read.onerror = (event) => {
          event.preventDefault();
          resolve(null);
        };
      } catch {
        resolve(null);
      }
    });
  } finally {
    db.close();
  }
}

/** Stores the settings under "current" and tells subscribers. */
export async function writeBackupSettings(settings: BackupSettings): Promise<void> {
  const db = await openSettingsDatabase();
  try {
    const transaction = db.transaction(STORE, 'readwrite');
    transaction.objectStore(STORE).put(settings, KEY);
    await transactionCommitted(transaction);
  } finally {
    db.close();
  }
  for (const listener of [...listeners]) listener();
}

/**
 * The stored settings; a new installation gets reminder mode with its first reminder three days
 * away. Without IndexedDB, or when it does not open, automatic backup reads as off.
 */
export async function readBackupSettings(): Promise<BackupSettings> {
  if (typeof indexedDB === 'undefined') return { mode: 'off' };
  let stored: BackupSettings | null;
  try {
    stored = await readStored();
  } catch {
    return { mode: 'off' };
  }
  if (stored) return stored;
  const fresh = reminderSettings(Date.now());
  await writeBackupSettings(fresh).catch(() => undefined);
  return fresh;
}

export function supportsFolderBackup(): boolean {
  return supportsAnyFolder();
}

/** The reason a write failed, as the bar and the settings show it. */
function failureReason(error: unknown, target: FolderTarget): string {
  if (isPermissionLost(error)) return 'permission-lost';
  const message = (error as { message?: unknown } | null)?.message;
  // The native file layer rejects with plain text, and that text is the whole diagnosis.
  const reason = typeof message === 'string' ? message : typeof error === 'string' ? error : '';
  return `${reason || tr('could-not-write-the-copy')} (${target.kind === 'path' ? target.path : target.name})`;
}

/**
 * Writes the due kinds into the folder: the installation backup, complete or not at all; the
 * temporary copy, then the clean-up of older temporary copies (a failing clean-up is ignored: two
 * temporary copies are safer than a false report that the new one failed); then the monthly copy,
 * separately and never handed to the clean-up.
 */
export async function writeScheduledBackups(target: FolderTarget, at: Date, kinds: readonly BackupKind[]): Promise<void> {
  try {
    const text = await completeInstallationBackup();
    if (kinds.includes('temp')) {
      const name = temporaryBackupFilename(at);
      await writeIntoFolder(target, name, text);
      await removeOtherTemporaryBackups(target, name).catch(() => undefined);
    }
    if (kinds.includes('monthly')) await writeIntoFolder(target, monthlyBackupFilename(at), text);
  } catch (error) {
    throw new Error(failureReason(error, target));
  }
}

function messageOf(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : '';
}

/** Asks for a folder and writes both first copies at once; cancelling changes nothing. */
export async function chooseBackupFolder(): Promise<BackupSettings | null> {
  const target = await pickBackupFolder();
  if (!target) return null;
  const fresh: BackupSettings = { mode: 'folder', target, folderName: target.name };
  const now = Date.now();
  let next: BackupSettings;
  try {
    await writeScheduledBackups(target, new Date(now), ['temp', 'monthly']);
    next = scheduleAfterSuccess(fresh, ['temp', 'monthly'], now);
  } catch (error) {
    // Due at once, so the next check tries again.
    const dueNow = new Date(now).toISOString();
    next = { ...failedWrite(fresh, messageOf(error)), tempDueAt: dueNow, monthlyDueAt: dueNow };
  }
  await writeBackupSettings(next);
  return next;
}

export async function enableReminderBackup(): Promise<void> {
  await writeBackupSettings(reminderSettings(Date.now()));
}

export async function disableBackup(): Promise<void> {
  await writeBackupSettings({ mode: 'off' });
}

/** Run at start, whenever the program returns to the screen, and after every settings change. */
export async function checkDueBackup(): Promise<BackupCheck> {
  const settings = await readBackupSettings();
  const now = Date.now();
  if (settings.mode === 'off' || isSnoozed(settings, now)) return { state: 'idle' };
  const kinds = dueKinds(settings, now);
  if (kinds.length === 0) return { state: 'idle' };
  if (settings.mode === 'reminder') return hasCloudAccount() ? { state: 'idle' } : { state: 'due', reason: 'reminder' };
  if (!settings.target) return { state: 'due', reason: 'permission' };
  try {
    await writeScheduledBackups(settings.target, new Date(now), kinds);
  } catch (error) {
    const message = messageOf(error);
    if (message === 'permission-lost') return { state: 'due', reason: 'permission' };
    await writeBackupSettings(failedWrite(settings, message));
    return { state: 'due', reason: 'error', message };
  }
  await writeBackupSettings(scheduleAfterSuccess(settings, kinds, now));
  return { state: 'saved', at: new Date(now).toISOString() };
}

/** Both schedules restart from `at`. */
export async function markBackupSavedManually(at: number = Date.now()): Promise<void> {
  const settings = await readBackupSettings();
  if (settings.mode !== 'off') await writeBackupSettings(markedSavedManually(settings, at));
}

/**
 * Writes one file into the chosen folder from a person's press, which is the gesture that may
 * regain a lapsed access. A folder pointed at again is remembered whether or not the file then gets
 * in. Answers the folder written to.
 */
export async function writeIntoBackupFolder(settings: BackupSettings, target: FolderTarget, name: string, text: string): Promise<FolderTarget> {
  try {
    await writeIntoFolder(target, name, text);
    return target;
  } catch (error) {
    if (!isPermissionLost(error)) throw error;
    const regained = await regainFolderAccess(target);
    if (!regained) throw new Error(tr('zeku-lost-access-to-the-backup-folder'));
    await writeBackupSettings({ ...settings, target: regained, folderName: regained.name });
    await writeIntoFolder(regained, name, text);
    return regained;
  }
}

/** Where a manual copy went: its file name, the folder as shown, and its path where the shell can show it. */
export interface SavedBackup {
  file: string;
  /** The chosen folder's name, or null for the downloads folder. */
  folder: string | null;
  /** The file's path, when it went into a folder the shell writes by path. */
  path?: string;
}

/**
 * The settings' "Save backup": into the folder when one is chosen (the press is the gesture that
 * may regain a lapsed access), else in the desktop shell into the downloads folder, where the shell
 * says the file's real name and it can be shown, else a download.
 */
export async function saveBackupNow(): Promise<SavedBackup> {
  const at = new Date();
  const name = manualBackupFilename(at);
  const settings = await readBackupSettings();
  if (settings.mode === 'folder' && settings.target) {
    const target = await writeIntoBackupFolder(settings, settings.target, name, await completeInstallationBackup());
    await markBackupSavedManually(at.getTime());
    return { file: name, folder: target.name, ...(target.kind === 'path' && target.path ? { path: `${target.path}/${name}` } : {}) };
  }
  if (supportsNativeFolder()) {
    const saved = await saveBackupIntoDownloads(name, await completeInstallationBackup());
    await markBackupSavedManually(at.getTime());
    return { file: saved.name, folder: null, path: `${saved.folder}/${saved.name}` };
  }
  await downloadInstallationBackup(name);
  await markBackupSavedManually(at.getTime());
  return { file: name, folder: null };
}

export async function snoozeBackup(): Promise<void> {
  const settings = await readBackupSettings();
  if (settings.mode !== 'off') await writeBackupSettings(snoozed(settings, Date.now()));
}

/** "Restore access": regains the folder from a user gesture and writes what is due; true on success. */
export async function retryFolderBackup(): Promise<boolean> {
  const settings = await readBackupSettings();
  if (settings.mode !== 'folder' || !settings.target) return false;
  const target = await regainFolderAccess(settings.target);
  if (!target) return false;
  const following: BackupSettings = { ...settings, target, folderName: target.name };
  const now = Date.now();
  const due = dueKinds(following, now);
  // The person pressed the button because a copy was not written, even if the clock moved since.
  const kinds: BackupKind[] = due.length > 0 ? due : ['temp'];
  try {
    await writeScheduledBackups(target, new Date(now), kinds);
  } catch (error) {
    await writeBackupSettings(failedWrite(following, messageOf(error)));
    return false;
  }
  await writeBackupSettings(scheduleAfterSuccess(following, kinds, now));
  return true;
}

/** Shows the chosen folder in the system file manager; false where that is impossible. */
export async function openBackupFolder(): Promise<boolean> {
  const settings = await readBackupSettings();
  return settings.mode === 'folder' && settings.target ? revealFolder(settings.target) : false;
}
