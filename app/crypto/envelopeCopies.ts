// A second home for every key envelope, in IndexedDB. The browser engines write local storage to
// disk seconds after a change, while an IndexedDB transaction is durable once it commits; without
// this copy a crash just after sealing could leave encrypted databases beside no envelope at all.
// The copy is written and committed before the first encrypted record, and at start-up any envelope
// that local storage lost is put back from here before anything else reads it.
import { StorageError, openSingleStoreDatabase, transactionCommitted } from '../storage';

export const ENVELOPE_COPIES_DB = 'zeku:keys';
const STORE = 'envelopes';

function open(): Promise<IDBDatabase> {
  return openSingleStoreDatabase(ENVELOPE_COPIES_DB, STORE);
}

async function write(change: (store: IDBObjectStore) => void): Promise<void> {
  const db = await open();
  try {
    const transaction = db.transaction(STORE, 'readwrite');
    change(transaction.objectStore(STORE));
    await transactionCommitted(transaction);
  } finally {
    db.close();
  }
}

/** Stores the copy under its local-storage key and completes once the write has committed. */
export function saveEnvelopeCopy(storageKey: string, value: string): Promise<void> {
  return write((store) => store.put(value, storageKey));
}

export function dropEnvelopeCopy(storageKey: string): Promise<void> {
  return write((store) => store.delete(storageKey));
}

/** Opens the copies only if they exist: reading at every start must not create the database. */
function openExisting(): Promise<IDBDatabase | null> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(ENVELOPE_COPIES_DB);
    request.onupgradeneeded = () => request.transaction?.abort();
    request.onsuccess = () => {
      const db = request.result;
      if (db.objectStoreNames.contains(STORE)) resolve(db);
      else {
        db.close();
        resolve(null);
      }
    };
    request.onerror = (event) => {
      event.preventDefault();
      // The aborted creation of a database that does not exist.
      if (request.error?.name === 'AbortError') resolve(null);
      else reject(request.error ?? new StorageError('storage-did-not-open'));
    };
  });
}

/** Every stored copy, by local-storage key; nothing when the database does not exist. */
export async function readEnvelopeCopies(): Promise<Map<string, string>> {
  const db = await openExisting();
  if (!db) return new Map();
  try {
    const transaction = db.transaction(STORE, 'readonly');
    const store = transaction.objectStore(STORE);
    const keys = store.getAllKeys();
    const values = store.getAll();
    await transactionCommitted(transaction);
    const copies = new Map<string, string>();
    keys.result.forEach((key, index) => {
      const value: unknown = values.result[index];
      if (typeof key === 'string' && typeof value === 'string') copies.set(key, value);
    });
    return copies;
  } finally {
    db.close();
  }
}
