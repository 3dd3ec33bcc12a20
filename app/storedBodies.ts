// Note bodies read and written in bulk, for backups, restores and exports that touch every note of
// a space. Borrowing thousands of bodies through the store's leases opens, loads, writes back and
// closes a document store for each, one at a time; for a body no store holds, in a plain space, the
// same content is one read of its database (the stored updates merged, without a document) and one
// write of a fresh database. A body a store holds is read live, since its latest edits may still be
// on the way to disk; an encrypted space goes through the leases, which hold the key and the
// encrypted layout.
import * as Y from 'yjs';
import type { Id } from '../core/ids';
import { noteBodyGuid } from '../core/notes';
import { isSpaceLocked, spaceKey } from './crypto/spaceKeys';
import { tr } from './i18n';
import { StorageError, transactionCommitted } from './storage';
import { noteBodyStore, noteDbName, persistenceBarrier, SPACE_ID, withNoteBody } from './store';

/**
 * How many bodies are read or written at once: the database work runs outside the page's thread.
 * More in flight (64, 256) made neither reads nor writes of thousands of databases faster.
 */
export const BODIES_AT_ONCE = 16;

/**
 * Runs `work` over the items with at most `limit` running at a time; items start in their order,
 * and after the first failure no further item starts.
 */
export async function eachAtMost<T>(items: readonly T[], limit: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  let failed = false;
  const worker = async () => {
    while (next < items.length && !failed) {
      const item = items[next++] as T;
      try {
        await work(item);
      } catch (error) {
        failed = true;
        throw error;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
}

export function detachedBody(id: Id): Error {
  return new Error(tr('the-body-of-note-value-is-not-attached-to-a-document', { id }));
}

// The layout the plain store (y-indexeddb) keeps a document in.
const UPDATES = 'updates';
const CUSTOM = 'custom';

function directAccess(id: Id): boolean {
  return !noteBodyStore(id) && !spaceKey(SPACE_ID) && !isSpaceLocked(SPACE_ID);
}

function failure(error: unknown): Error {
  return error instanceof Error ? error : new StorageError('storage-did-not-open');
}

/** The stored updates of a body database; none when the database does not exist (the body was never written). */
function readStoredUpdates(name: string): Promise<Uint8Array[]> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name);
    let absent = false;
    // Reading must not create a database: the upgrade of a new one is called off.
    request.onupgradeneeded = () => {
      absent = true;
      request.transaction?.abort();
    };
    request.onerror = (event) => {
      event.preventDefault();
      if (absent) resolve([]);
      else reject(failure(request.error));
    };
    request.onsuccess = () => {
      const db = request.result;
      // Anything but the plain layout (the encrypted one, a foreign database) is not a body this can read.
      if (!db.objectStoreNames.contains(UPDATES) || !db.objectStoreNames.contains(CUSTOM)) {
        db.close();
        reject(new StorageError('storage-did-not-open'));
        return;
      }
      const transaction = db.transaction(UPDATES, 'readonly');
      const all = transaction.objectStore(UPDATES).getAll();
      transactionCommitted(transaction).then(
        () => {
          db.close();
          resolve(all.result as Uint8Array[]);
        },
        (error: unknown) => {
          db.close();
          reject(failure(error));
        },
      );
    };
  });
}

/** Adds one update to a body database in the plain layout, creating it when new; resolves once committed. */
function appendStoredUpdate(name: string, update: Uint8Array): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name);
    let written = false;
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(UPDATES)) db.createObjectStore(UPDATES, { autoIncrement: true });
      if (!db.objectStoreNames.contains(CUSTOM)) db.createObjectStore(CUSTOM);
      // A new database takes the update in the transaction that lays it out: a restore creates
      // thousands, and a second transaction each costs as much again. The open succeeds only once
      // this transaction has committed.
      request.transaction?.objectStore(UPDATES).add(update);
      written = request.transaction !== null;
    };
    request.onerror = (event) => {
      event.preventDefault();
      reject(failure(request.error));
    };
    request.onsuccess = () => {
      const db = request.result;
      if (written) {
        db.close();
        resolve();
        return;
      }
      try {
        if (!db.objectStoreNames.contains(CUSTOM)) throw new StorageError('storage-did-not-open');
        const transaction = db.transaction(UPDATES, 'readwrite');
        transaction.objectStore(UPDATES).add(update);
        transactionCommitted(transaction).then(
          () => {
            db.close();
            resolve();
          },
          (error: unknown) => {
            db.close();
            reject(failure(error));
          },
        );
      } catch (error) {
        db.close();
        reject(failure(error));
      }
    };
  });
}

/** The whole state of a note body as one update (Yjs format version 1). */
export async function bodySnapshot(id: Id): Promise<Uint8Array> {
  if (directAccess(id)) {
    const updates = await readStoredUpdates(noteDbName(id));
    // The log's updates merged without a document; a log that lacks parts keeps them missing, and
    // the backup's check refuses it.
    return updates.length === 1 ? (updates[0] as Uint8Array) : Y.mergeUpdates(updates);
  }
  return withNoteBody(id, (text) => {
    if (!text.doc) throw detachedBody(id);
    return Y.encodeStateAsUpdate(text.doc);
  });
}

/** The text a body update holds. */
export function bodyTextOf(id: Id, update: Uint8Array): string {
  const doc = new Y.Doc({ guid: noteBodyGuid(id), gc: false });
  try {
    Y.applyUpdate(doc, update);
    return doc.getText('md').toString();
  } finally {
    doc.destroy();
  }
}

/** A note body's text, read live when a store holds it. */
export async function bodyText(id: Id): Promise<string> {
  if (directAccess(id)) return bodyTextOf(id, await bodySnapshot(id));
  return withNoteBody(id, (text) => text.toString());
}

/**
 * Puts a body's content into a note's body, durably. A body no store holds is written straight to
 * its database; otherwise through a lease, applied to the document its store persists.
 */
export async function writeBody(id: Id, update: Uint8Array): Promise<void> {
  if (directAccess(id)) return appendStoredUpdate(noteDbName(id), update);
  await withNoteBody(id, async (text) => {
    const store = noteBodyStore(id);
    if (!text.doc || !store) throw detachedBody(id);
    Y.applyUpdate(text.doc, update);
    await persistenceBarrier(store);
  });
}
