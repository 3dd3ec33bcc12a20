// Operations that cross every storage layer at once: the workspace model, the note body databases,
// the search index, key envelopes and the spaces registry. Each exists because doing the same
// through one layer alone leaves data behind: a note whose text vanishes at the next start, a body
// left on disk after its note was purged, an index database that outlives its space.
import type * as Y from 'yjs';
import type { KeyEnvelope } from '../core/crypto';
import type { Id } from '../core/ids';
import type { NoteMeta } from '../core/model';
import type { NoteInit } from '../core/notes';
import { parseNote } from '../core/tags';
import { LOCAL_ORIGIN } from '../core/document';
import { dropSpaceEnvelope, saveSpaceEnvelope } from './crypto/spaceKeys';
import { tr } from './i18n';
import { restartApp } from './restart';
import { closeSearchIndex, putText, removeTexts } from './search';
import { activeSpaceId, deleteSpace, dropQuarantineRecord, LEGACY_SPACE_ID, quarantinedSpaces, quarantineHasExpired } from './spaces';
import { deleteSpaceDatabases } from './storage';
import { closeAllPersistence, deleteNoteBodyData, SPACE_ID, wipeLocalData, withNoteBody, workspace } from './store';
import { forgetSpaceSync } from './sync/names';
import { stopSync } from './sync/sync';

/** The fixed client identifier of text every device creates identically. */
export const SEED_CLIENT_ID = 7;

export interface PurgeBlock {
  noteId: Id;
  title: string;
  reason: string;
}

/**
 * What publishing, sync and the cloud account contribute to a deletion. Publishing and the account
 * install theirs when they come; until then nothing is published and no account holds a space.
 */
export interface LifecyclePorts {
  /** Takes a note's public page down; fails when the publishing server cannot be reached. */
  revokePublication(note: NoteMeta): Promise<void>;
  /** Puts a slug on the queue of revocations retried at every start. */
  queueRevocation(slug: string): void;
  /** Stops the sync connection, which keeps documents open. */
  stopSync(): Promise<void>;
  /**
   * The account's part of deleting a space: 'absent' when no account holds it, 'done' once the
   * server copies and the keyring entry are gone, 'refused' when that could not be finished.
   */
  deleteFromAccount(spaceId: string): Promise<'absent' | 'done' | 'refused'>;
}

let ports: LifecyclePorts = {
  revokePublication: () => Promise.resolve(),
  queueRevocation: () => undefined,
  stopSync: () => {
    stopSync();
    return Promise.resolve();
  },
  deleteFromAccount: () => Promise.resolve('absent'),
};

export function installLifecyclePorts(next: Partial<LifecyclePorts>): void {
  ports = { ...ports, ...next };
}

/** Inserts text every device creates identically, so that two devices' copies merge into one. */
export function writeIdentically(text: Y.Text, body: string): void {
  const doc = text.doc;
  if (!doc) return;
  const own = doc.clientID;
  doc.clientID = SEED_CLIENT_ID;
  try {
    doc.transact(() => text.insert(0, body), LOCAL_ORIGIN);
  } finally {
    doc.clientID = own;
  }
}

/**
 * Creates a note whose text is on disk when this returns and in the search index at once. A given
 * identifier means starter content: it is written identically on every device.
 */
export async function createNoteWithBody(body: string, init: Omit<NoteInit, 'body'> = {}): Promise<NoteMeta> {
  const parsed = parseNote(body);
  const note = workspace.createNote({ ...init, title: init.title ?? parsed.title, tags: init.tags ?? parsed.tags });
  await withNoteBody(note.id, async (text) => {
    if (body !== '' && text.length === 0) {
      if (init.id !== undefined) writeIdentically(text, body);
      else text.doc?.transact(() => text.insert(0, body), LOCAL_ORIGIN);
    }
    await putText(note.id, text.toString());
  });
  return workspace.getNote(note.id) ?? note;
}

// ——— purging notes ———

let block: PurgeBlock | null = null;
const blockListeners = new Set<() => void>();

function setBlock(next: PurgeBlock | null): void {
  block = next;
  for (const listener of [...blockListeners]) listener();
}

export function purgeBlock(): PurgeBlock | null {
  return block;
}

export function subscribePurgeBlock(listener: () => void): () => void {
  blockListeners.add(listener);
  return () => blockListeners.delete(listener);
}

export function clearPurgeBlock(): void {
  setBlock(null);
}

function reasonOf(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : tr('the-publishing-server-is-unavailable');
}

async function dropNoteData(ids: readonly Id[]): Promise<void> {
  await Promise.all([removeTexts(ids), ...ids.map(deleteNoteBodyData)]);
}

/**
 * Deletes a note from the model, the index and its body database, its publication revoked first:
 * the slug, the only handle on the public page, goes with the note. Without `force` a failed
 * revocation deletes nothing and leaves a block to be answered.
 */
export async function purgeNoteCompletely(id: Id, options: { force?: boolean } = {}): Promise<boolean> {
  const note = workspace.getNote(id);
  if (note?.published) {
    try {
      await ports.revokePublication(note);
    } catch (error) {
      if (!options.force) {
        setBlock({ noteId: id, title: note.title, reason: reasonOf(error) });
        return false;
      }
      ports.queueRevocation(note.published.slug);
    }
  }
  workspace.purgeNote(id);
  await dropNoteData([id]);
  return true;
}

/** Run once at every start: notes past their term leave every layer; a published one whose revocation fails stays. */
export async function purgeExpiredNoteData(): Promise<void> {
  const expired = workspace.expiredNotes();
  if (expired.length === 0) return;
  const kept = new Set<Id>();
  for (const id of expired) {
    const note = workspace.getNote(id);
    if (!note?.published) continue;
    try {
      await ports.revokePublication(note);
    } catch {
      kept.add(id);
    }
  }
  await dropNoteData(workspace.purgeExpiredNotes(undefined, kept));
}

// ——— spaces ———

/**
 * Deletes a space with every database it had. Every connection of this window is closed first: a
 * database with an open connection is not deleted, and an index left open would outlive its space.
 */
export async function deleteSpaceCompletely(id: string): Promise<boolean> {
  if ((await ports.deleteFromAccount(id)) === 'refused') return false;
  if (id === activeSpaceId()) {
    for (const note of workspace.listNotes()) {
      if (!note.published) continue;
      await ports.revokePublication(note).catch(() => ports.queueRevocation(note.published!.slug));
    }
    await ports.stopSync();
    // Positions of documents that are about to go would otherwise linger on this device.
    await forgetSpaceSync(id, [...workspace.notes.keys()]);
    await closeAllPersistence();
  } else {
    // Its notes are not loaded here: its plain names and its root still go.
    await forgetSpaceSync(id, []);
  }
  await closeSearchIndex();
  return deleteSpace(id);
}

/**
 * The last step of putting a password on an empty space. The plain databases go first, strictly,
 * and only then is the envelope written: a kill between the steps leaves an empty unlocked space,
 * never a locked one over plain databases that could never open. Raises when a deletion fails, with
 * nothing written.
 */
export async function lockSpaceAndRestart(envelope: KeyEnvelope): Promise<void> {
  const noteIds = [...workspace.notes.keys()];
  await ports.stopSync();
  await closeSearchIndex();
  await closeAllPersistence();
  await wipeLocalData(noteIds);
  await saveSpaceEnvelope(SPACE_ID, envelope);
  restartApp();
}

async function purgeSpaceData(id: string): Promise<void> {
  await deleteSpaceDatabases(id, id === LEGACY_SPACE_ID);
  await dropSpaceEnvelope(id);
  dropQuarantineRecord(id);
}

/** Purges every expired quarantine record; one that fails stays whole for the next attempt. */
export async function purgeExpiredQuarantine(now: number = Date.now()): Promise<string[]> {
  const purged: string[] = [];
  for (const record of quarantinedSpaces()) {
    if (!quarantineHasExpired(record, now)) continue;
    try {
      await purgeSpaceData(record.id);
      purged.push(record.id);
    } catch {
      // Blocked by another window or refused: everything of that space stays for the next attempt.
    }
  }
  return purged;
}

/** Purges one quarantined space now, whatever its term; false when there is no record or it failed. */
export async function purgeQuarantinedSpace(id: string): Promise<boolean> {
  if (!quarantinedSpaces().some((record) => record.id === id)) return false;
  try {
    await purgeSpaceData(id);
    return true;
  } catch {
    return false;
  }
}
