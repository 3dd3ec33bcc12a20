// Backup files of the running program: the active space's backup, the whole installation's, their
// downloads, the deep check, and the restore, which is a request stored for the next start (the
// documents in memory already hold the old state, and clearing the disk does not remove it there).
import {
  BACKUP_MEDIA_TYPE,
  BackupFileError,
  applySnapshot,
  encodeSnapshot,
  portableBackupV1,
  portableBackupV2,
  validateBackup,
  validateBackupContent,
  checkBodySnapshot,
  checkRootSnapshot,
  type BackupSpaceContent,
  type BackupSpaceV2,
  type ParsedBackup,
  type SkippedSpace,
} from '../core/backupFile';
import { fromBase64, toBase64 } from '../core/crypto';
import type { Id } from '../core/ids';
import { copyWorkspaceInto } from '../core/restore';
import { manualBackupFilename } from './backupNames';
import { timestamp } from '../core/time';
import { Workspace } from '../core/workspace';
import { openVaultSpaceKey } from './crypto/localVault';
import { isSpaceLocked, spaceKey } from './crypto/spaceKeys';
import { offerDownload } from './fileTransfer';
import { TranslatedError, tr } from './i18n';
import { putTexts } from './search';
import { listSpaces } from './spaces';
import { readSpaceContent } from './spaceReading';
import { writePendingRestore } from './storage';
import { BODIES_AT_ONCE, bodySnapshot, bodyTextOf, eachAtMost, writeBody } from './storedBodies';
import { closeNoteBody, rootPersistenceBarrier, SPACE_ID, workspace } from './store';

/** Runs a check, its refusals in the language of the moment. */
function translated<T>(check: () => T): T {
  try {
    return check();
  } catch (error) {
    if (error instanceof BackupFileError) throw new TranslatedError(error.key);
    throw error;
  }
}

/** The deep check of a file; the parsed backups. */
export function checkedBackups(text: string): ParsedBackup[] {
  return translated(() => validateBackup(text));
}

/**
 * The deep check of content about to be written, before it is serialised: the text is this content
 * put through JSON, which changes no string, and a second parsed copy of a large file would double
 * the memory the save needs.
 */
function checkContent(spaces: readonly BackupSpaceContent[]): void {
  translated(() => spaces.forEach(validateBackupContent));
}

/** Nothing, or raises with the reason the file cannot be restored. */
export function validatePortableBackup(text: string): void {
  checkedBackups(text);
}

/**
 * The open space's content: every body read several at a time and checked as it arrives (the check
 * runs while the next reads wait on the disk), then the root, encoded after the bodies were listed.
 */
async function activeSpaceContent(): Promise<BackupSpaceContent> {
  const ids = workspace.listNotes().map((note) => note.id);
  const encoded = new Map<Id, string>();
  await eachAtMost(ids, BODIES_AT_ONCE, async (id) => {
    const snapshot = await bodySnapshot(id);
    translated(() => checkBodySnapshot(snapshot));
    encoded.set(id, toBase64(snapshot));
  });
  // In listing order, whichever read finished first.
  const noteBodies: Record<string, string> = {};
  for (const id of ids) noteBodies[id] = encoded.get(id) as string;
  return { root: encodeSnapshot(workspace.doc), noteBodies };
}

/** Version-1 text of the active space, checked like a file about to be restored. */
export async function createPortableBackup(): Promise<string> {
  const content = await activeSpaceContent();
  // A note created between listing the bodies and encoding the root fails the backup here.
  translated(() => checkRootSnapshot(content));
  return JSON.stringify(portableBackupV1(content, timestamp()));
}

export interface InstallationBackup {
  text: string;
  skipped: SkippedSpace[];
}

/**
 * The key a backup reads a space with: the one in memory, or for a space sealed under the local
 * vault, its key opened with the vault key for this backup alone.
 */
async function backupKeyOf(spaceId: string): Promise<CryptoKey | null> {
  return spaceKey(spaceId) ?? (await openVaultSpaceKey(spaceId).catch(() => null));
}

/** Version-2 text of every space, with the spaces that could not be read listed in the file itself. */
export async function createInstallationBackup(): Promise<InstallationBackup> {
  const spaces: BackupSpaceV2[] = [];
  const skipped: SkippedSpace[] = [];
  for (const space of listSpaces()) {
    if (space.id === SPACE_ID) {
      // The live workspace: a second copy over the same databases would be slower and a second writer.
      spaces.push({ id: space.id, name: space.name, ...(await activeSpaceContent()) });
      continue;
    }
    const key = await backupKeyOf(space.id);
    if (!key && isSpaceLocked(space.id)) {
      skipped.push({ id: space.id, name: space.name, reason: 'locked' });
      continue;
    }
    try {
      spaces.push({ id: space.id, name: space.name, ...(await readSpaceContent(space.id, key)) });
    } catch {
      skipped.push({ id: space.id, name: space.name, reason: 'unreadable' });
    }
  }
  // A note created between listing the bodies and encoding the root fails the backup now, never
  // later after local data were wiped. Every space the text holds is checked, also when others had
  // to be left out: what a caller keeps of it must be whole.
  checkContent(spaces.filter((space) => space.id !== SPACE_ID));
  const active = spaces.find((space) => space.id === SPACE_ID);
  if (active) translated(() => checkRootSnapshot(active));
  return { text: JSON.stringify(portableBackupV2(spaces, skipped, timestamp())), skipped };
}

/** The installation backup when it holds every space; otherwise fails naming those it lacks. */
export async function completeInstallationBackup(): Promise<string> {
  const backup = await createInstallationBackup();
  if (backup.skipped.length > 0) {
    throw new Error(tr('cloud-backup-could-not-read-spaces', { spaces: backup.skipped.map((space) => space.name).join(', ') }));
  }
  return backup.text;
}

export async function downloadPortableBackup(name: string = manualBackupFilename(new Date())): Promise<void> {
  offerDownload(name, BACKUP_MEDIA_TYPE, await createPortableBackup());
}

export async function downloadInstallationBackup(name: string = manualBackupFilename(new Date())): Promise<void> {
  offerDownload(name, BACKUP_MEDIA_TYPE, await completeInstallationBackup());
}

/** Stores the request to replace this space by the backup at the next start; the caller restarts. */
export async function requestRestoreFromBackup(text: string): Promise<void> {
  validatePortableBackup(text);
  await writePendingRestore({ backup: text, previousNoteIds: workspace.listNotes().map((note) => note.id) });
}

/**
 * Copies each backup the text holds into the live workspace as fresh records and puts every copied
 * body in place, each one durable before its lease ends: the request that started a restore is
 * cleared only afterwards, and a body still in flight then would be lost with nothing to retry.
 * Returns the number of items skipped.
 */
export async function applyRestoredBackup(text: string): Promise<number> {
  return applyCheckedBackups(checkedBackups(text));
}

/** `applyRestoredBackup` over backups that have passed the deep check already. */
export async function applyCheckedBackups(backups: readonly ParsedBackup[]): Promise<number> {
  let skipped = 0;
  for (const backup of backups) skipped += await applyOne(backup);
  return skipped;
}

async function applyOne(backup: ParsedBackup): Promise<number> {
  const source = new Workspace('backup-source');
  try {
    applySnapshot(source.doc, backup.root);
    // One transaction: observers and the root's store see the whole copy once, not item by item.
    const copied = workspace.transact(() =>
      copyWorkspaceInto(source, workspace, (what, id, error) => {
        console.warn(`Restore skipped ${what} ${id}:`, error);
      }),
    );
    const bodies = Object.entries(backup.noteBodies).flatMap(([oldId, body]) => {
      const newId = copied.ids.get(oldId);
      return newId === undefined || !workspace.getNote(newId) ? [] : [[newId, body] as const];
    });
    const texts: [Id, string][] = [];
    await eachAtMost(bodies, BODIES_AT_ONCE, async ([newId, body]) => {
      // A store opened before the root was imported may be bound to a body document since replaced.
      await closeNoteBody(newId);
      const update = fromBase64(body);
      await writeBody(newId, update);
      texts.push([newId, bodyTextOf(newId, update)]);
    });
    await putTexts(texts);
    return copied.skipped;
  } finally {
    source.destroy();
  }
}

/** Copies a backup into the running workspace without replacing anything; later deletions stay. */
export async function mergePortableBackup(text: string): Promise<number> {
  const skipped = await applyRestoredBackup(text);
  await rootPersistenceBarrier();
  return skipped;
}
