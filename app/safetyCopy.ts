// The copy of the current state taken before a restore replaces it. It counts only once the file
// layer has answered that it is written: the restore request is stored after that, never after a
// delay that merely hopes a download went through.
import { BACKUP_MEDIA_TYPE } from '../core/backupFile';
import { readBackupSettings, writeIntoBackupFolder } from './autoBackup';
import { beforeRestoreBackupFilename } from './backupNames';
import { createPortableBackup, requestRestoreFromBackup } from './dataTransfer';
import { offerDownload } from './fileTransfer';
import { tr } from './i18n';
import { isPermissionLost, pickBackupFolder, supportsNativeFolder, writeIntoFolder, type FolderTarget } from './sync/folder';

/** Where the copy went: a folder that confirmed the write, or a download nobody can confirm. */
export type SafetyCopy = { kind: 'folder'; name: string; folder: string } | { kind: 'download'; name: string };

function reasonOf(error: unknown): string {
  if (isPermissionLost(error)) return tr('zeku-lost-access-to-the-backup-folder');
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : typeof error === 'string' && error !== '' ? error : tr('write-error');
}

/**
 * Into the folder of the automatic backups when one is chosen; else, in the desktop shell, into one
 * the person picks now (null: cancelled); else nowhere, and the copy can only be a download.
 */
async function writeIntoAFolder(name: string, text: string): Promise<FolderTarget | null | 'download'> {
  const settings = await readBackupSettings();
  if (settings.mode === 'folder' && settings.target) return writeIntoBackupFolder(settings, settings.target, name, text);
  if (!supportsNativeFolder()) return 'download';
  const picked = await pickBackupFolder();
  if (picked) await writeIntoFolder(picked, name, text);
  return picked;
}

/**
 * Writes the copy and answers where it went, or null when the person cancelled the choice of a
 * folder. Raises, with the reason in the interface language, when it could not be written: the
 * restore must not start then.
 */
export async function saveSafetyCopy(now: Date = new Date()): Promise<SafetyCopy | null> {
  const name = beforeRestoreBackupFilename(now);
  const text = await createPortableBackup();
  try {
    const written = await writeIntoAFolder(name, text);
    if (written === null) return null;
    // A plain browser without a chosen folder: a download is the one copy there is, unconfirmed.
    if (written === 'download') {
      offerDownload(name, BACKUP_MEDIA_TYPE, text);
      return { kind: 'download', name };
    }
    return { kind: 'folder', name, folder: written.name };
  } catch (error) {
    throw new Error(tr('the-copy-of-the-current-state-could-not-be-saved-reason', { reason: reasonOf(error) }));
  }
}

/**
 * The restore's steps before the restart: the copy of the current state, confirmed, then the
 * request. Null when the person cancelled; raises with nothing requested when the copy failed.
 */
export async function requestRestoreAfterSafetyCopy(backup: string): Promise<SafetyCopy | null> {
  const copy = await saveSafetyCopy();
  if (copy) await requestRestoreFromBackup(backup);
  return copy;
}
