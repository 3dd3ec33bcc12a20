// The copy of the current state taken before a restore replaces it. It counts only once the file
// layer has answered that it is written: the restore request is stored after that, never after a
// delay that merely hopes a download went through.
import { BACKUP_MEDIA_TYPE } from '../core/backupFile';
import { readBackupSettings, writeIntoBackupFolder } from './autoBackup';
import { beforeRestoreBackupFilename } from './backupNames';
import { createPortableBackup, requestRestoreFromBackup } from './dataTransfer';
import { offerDownload } from './fileTransfer';
import { tr } from './i18n';
import { isPermissionLost, saveBackupIntoDownloads, supportsNativeFolder } from './sync/folder';

/** Where the copy went: a folder that confirmed the write, or a download nobody can confirm. */
export type SafetyCopy = { kind: 'folder'; name: string; folder: string } | { kind: 'download'; name: string };

function reasonOf(error: unknown): string {
  if (isPermissionLost(error)) return tr('zeku-lost-access-to-the-backup-folder');
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : typeof error === 'string' && error !== '' ? error : tr('write-error');
}

/**
 * Into the folder of the automatic backups when one is chosen; else, in the desktop shell, into
 * the downloads folder, which the shell confirms too; else, in a plain browser, as a download.
 */
async function writeCopy(name: string, text: string): Promise<SafetyCopy> {
  const settings = await readBackupSettings();
  if (settings.mode === 'folder' && settings.target) {
    const written = await writeIntoBackupFolder(settings, settings.target, name, text);
    return { kind: 'folder', name, folder: written.name };
  }
  if (supportsNativeFolder()) {
    const saved = await saveBackupIntoDownloads(name, text);
    return { kind: 'folder', name: saved.name, folder: saved.folder };
  }
  // A plain browser without a chosen folder: a download is the one copy there is, unconfirmed.
  offerDownload(name, BACKUP_MEDIA_TYPE, text);
  return { kind: 'download', name };
}

/**
 * Writes the copy and answers where it went. Raises, with the reason in the interface language,
 * when it could not be written: the restore must not start then.
 */
export async function saveSafetyCopy(now: Date = new Date()): Promise<SafetyCopy> {
  const name = beforeRestoreBackupFilename(now);
  const text = await createPortableBackup();
  try {
    return await writeCopy(name, text);
  } catch (error) {
    throw new Error(tr('the-copy-of-the-current-state-could-not-be-saved-reason', { reason: reasonOf(error) }));
  }
}

/**
 * The restore's steps before the restart: the copy of the current state, confirmed, then the
 * request. Raises with nothing requested when the copy failed.
 */
export async function requestRestoreAfterSafetyCopy(backup: string): Promise<SafetyCopy> {
  const copy = await saveSafetyCopy();
  await requestRestoreFromBackup(backup);
  return copy;
}
