// Storage services of the installation: the start-up probe, the persistence request and usage
// estimate, database deletion, and the pending-restore request that a restart carries out.
import { TranslatedError, tr, type TranslationKey } from './i18n';

/** Messages of the storage layer and the store, by their keys in the language tables. */
export type StorageMessageKey = Extract<
  TranslationKey,
  | 'local-storage-is-not-available-in-this-browser'
  | 'local-storage-is-not-responding-check-browser-privacy-settings'
  | 'the-browser-refused-access-to-local-storage'
  | 'local-storage-is-locked-by-another-zeku-tab'
  | 'local-storage-is-unavailable'
  | 'close-other-zeku-tabs-and-press-try-again'
  | 'local-storage-stopped-responding'
  | 'local-storage-did-not-answer-in-time-data-not-loaded'
  | 'local-storage-changed-in-another-zeku-window'
  | 'storage-closed'
  | 'storage-did-not-open'
  | 'could-not-write-the-changes'
  | 'the-browser-cannot-list-its-databases-nothing-was-deleted'
>;

/** A failure of the storage layer or the store, with its fixed message. */
export class StorageError extends TranslatedError<StorageMessageKey> {
  override readonly name = 'StorageError';
}

export const PROBE_DB = 'zeku:probe';
export const RESTORE_DB = 'zeku:restore';
const RESTORE_STORE = 'pending';
const RESTORE_KEY = 'backup';
export const PROBE_TIMEOUT_MS = 5_000;

function platformIndexedDB(): IDBFactory | null {
  return typeof indexedDB === 'undefined' ? null : indexedDB;
}

function errorMessage(error: unknown): string {
  const message = (error as { message?: unknown } | null | undefined)?.message;
  return typeof message === 'string' ? message : '';
}

/**
 * Opens and closes a throw-away database, so that a storage that refuses or hangs (private windows,
 * disabled site data, some web views) gives an explanation instead of an endless loading screen.
 */
export function probeIndexedDB(timeoutMs: number = PROBE_TIMEOUT_MS): Promise<void> {
  const factory = platformIndexedDB();
  if (!factory) return Promise.reject(new StorageError('local-storage-is-not-available-in-this-browser'));
  return new Promise<void>((resolve, reject) => {
    let settled = false;
    const finish = (error: Error | null) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      void deleteDatabase(PROBE_DB);
      if (error) reject(error);
      else resolve();
    };
    const timer = setTimeout(
      () => finish(new StorageError('local-storage-is-not-responding-check-browser-privacy-settings')),
      timeoutMs,
    );
    try {
      const request = factory.open(PROBE_DB);
      request.onsuccess = () => {
        request.result.close();
        finish(null);
      };
      request.onerror = (event) => {
        // The answer is ours; without this the failed open would also surface as an uncaught error.
        event.preventDefault();
        finish(new StorageError('the-browser-refused-access-to-local-storage'));
      };
      request.onblocked = () => finish(new StorageError('local-storage-is-locked-by-another-zeku-tab'));
    } catch (error) {
      const message = errorMessage(error);
      if (!message) finish(new StorageError('local-storage-is-unavailable'));
      else finish(error instanceof Error ? error : new Error(message));
    }
  });
}

interface PlatformStorage {
  persisted?: () => Promise<boolean>;
  persist?: () => Promise<boolean>;
  estimate?: () => Promise<{ usage?: number; quota?: number }>;
}

function platformStorage(): PlatformStorage | null {
  const nav = (globalThis as { navigator?: { storage?: PlatformStorage } }).navigator;
  return nav?.storage ?? null;
}

/** Asks the platform not to evict the data. Never fails: a refusal only shows in the settings. */
export async function requestPersistentStorage(): Promise<boolean> {
  try {
    const storage = platformStorage();
    if (!storage?.persist) return false;
    if (storage.persisted && (await storage.persisted())) return true;
    return (await storage.persist()) === true;
  } catch {
    return false;
  }
}

export interface StorageInfo {
  persisted: boolean;
  usage?: number;
  quota?: number;
}

export async function getStorageInfo(): Promise<StorageInfo> {
  const storage = platformStorage();
  const info: StorageInfo = { persisted: false };
  try {
    info.persisted = storage?.persisted ? (await storage.persisted()) === true : false;
  } catch {
    info.persisted = false;
  }
  try {
    const estimate = storage?.estimate ? await storage.estimate() : undefined;
    if (typeof estimate?.usage === 'number') info.usage = estimate.usage;
    if (typeof estimate?.quota === 'number') info.quota = estimate.quota;
  } catch {
    // An estimate that fails is simply not shown.
  }
  return info;
}

/**
 * Deletes a database. The lenient form completes whatever happens (throw-away databases); the
 * strict form fails on an error or a block, because on the restore and delete paths going on
 * without the deletion would silently merge old data into new.
 */
export function deleteDatabase(name: string, strict = false): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    const failed = (error: Error) => (strict ? reject(error) : resolve());
    const factory = platformIndexedDB();
    if (!factory) {
      failed(new StorageError('local-storage-is-not-available-in-this-browser'));
      return;
    }
    let request: IDBOpenDBRequest;
    try {
      request = factory.deleteDatabase(name);
    } catch (error) {
      failed(error instanceof Error ? error : new Error(tr('could-not-delete-value', { name })));
      return;
    }
    request.onsuccess = () => resolve();
    request.onerror = (event) => {
      event.preventDefault();
      failed(request.error ?? new Error(tr('could-not-delete-value', { name })));
    };
    request.onblocked = () => failed(new StorageError('close-other-zeku-tabs-and-press-try-again'));
  });
}

/** The names of every database, or null when the platform cannot enumerate them. */
async function databaseNames(): Promise<string[] | null> {
  try {
    const factory = platformIndexedDB();
    if (!factory || typeof factory.databases !== 'function') return null;
    const list = await factory.databases();
    return list.map((info) => info.name).filter((name): name is string => typeof name === 'string');
  } catch {
    return null;
  }
}

/**
 * The databases of one space, found by enumeration: only the space itself knows its note bodies,
 * and the space to delete is often not the open one.
 */
export function spaceDatabaseNames(names: readonly string[], spaceId: string, legacy: boolean): string[] {
  if (legacy) {
    return names.filter((name) => name === 'zeku:default' || name === 'zeku:search' || name.startsWith('zeku:note:'));
  }
  const own = `zeku:${spaceId}`;
  return names.filter((name) => name === own || name.startsWith(`${own}:`));
}

/** The notes whose body databases a space has on this device, found by enumeration like its databases. */
export async function spaceNoteIds(spaceId: string, legacy: boolean): Promise<string[]> {
  const prefix = legacy ? 'zeku:note:' : `zeku:${spaceId}:note:`;
  return spaceDatabaseNames((await databaseNames()) ?? [], spaceId, legacy)
    .filter((name) => name.startsWith(prefix))
    .map((name) => name.slice(prefix.length));
}

/**
 * Deletes every database of a space, strictly: the caller removes the key envelope only after this.
 * A platform that cannot list its databases fails here: an empty list would report success with the
 * space's data still on disk.
 */
export async function deleteSpaceDatabases(spaceId: string, legacy: boolean): Promise<void> {
  const all = await databaseNames();
  if (all === null) throw new StorageError('the-browser-cannot-list-its-databases-nothing-was-deleted');
  const names = spaceDatabaseNames(all, spaceId, legacy);
  await Promise.all(names.map((name) => deleteDatabase(name, true)));
}

/**
 * Whether a database exists and has the layout of the encrypted store (its log alone, without the
 * plain store's second object store). Opening creates nothing: a database that does not exist
 * asks for an upgrade, which is aborted.
 */
export function databaseLooksEncrypted(name: string): Promise<boolean> {
  return new Promise((resolve) => {
    const factory = platformIndexedDB();
    if (!factory) return resolve(false);
    let request: IDBOpenDBRequest;
    try {
      request = factory.open(name);
    } catch {
      return resolve(false);
    }
    request.onupgradeneeded = () => request.transaction?.abort();
    request.onsuccess = () => {
      const db = request.result;
      const stores = db.objectStoreNames;
      resolve(stores.contains('updates') && !stores.contains('custom'));
      db.close();
    };
    request.onerror = (event) => {
      event.preventDefault();
      resolve(false);
    };
  });
}

/** Opens a small database of one object store (version 1), creating the store when new. */
export function openSingleStoreDatabase(name: string, store: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(store)) request.result.createObjectStore(store);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = (event) => {
      event.preventDefault();
      reject(request.error ?? new StorageError('storage-did-not-open'));
    };
  });
}

export interface PendingRestore {
  backup: string;
  previousNoteIds: string[];
}

function isPendingRestore(value: unknown): value is PendingRestore {
  if (!value || typeof value !== 'object') return false;
  const record = value as Record<string, unknown>;
  return (
    typeof record.backup === 'string' &&
    Array.isArray(record.previousNoteIds) &&
    record.previousNoteIds.every((id) => typeof id === 'string')
  );
}

/** Opens the request database; `created` tells whether this open brought it into existence. */
function openRestoreDatabase(factory: IDBFactory): Promise<{ db: IDBDatabase; created: boolean }> {
  return new Promise((resolve, reject) => {
    let created = false;
    const request = factory.open(RESTORE_DB, 1);
    request.onupgradeneeded = (event) => {
      created = event.oldVersion === 0;
      if (!request.result.objectStoreNames.contains(RESTORE_STORE)) request.result.createObjectStore(RESTORE_STORE);
    };
    request.onsuccess = () => resolve({ db: request.result, created });
    request.onerror = (event) => {
      event.preventDefault();
      reject(request.error ?? new StorageError('storage-did-not-open'));
    };
  });
}

/**
 * Completes when the transaction commits; fails with the error of a request that failed in it, or
 * with the refusal at commit. A request that succeeded can still be rolled back (quota is checked at
 * commit), so only `complete` counts.
 */
export function transactionCommitted(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    const failed = () => reject(transaction.error ?? new StorageError('could-not-write-the-changes'));
    // A failed request is left to abort the transaction: preventing that would let it commit
    // without the record and report it saved.
    transaction.oncomplete = () => resolve();
    transaction.onabort = failed;
  });
}

/** Stores the request to replace the local data by a backup at the next start. */
export async function writePendingRestore(request: PendingRestore): Promise<void> {
  const factory = platformIndexedDB();
  if (!factory) throw new StorageError('local-storage-is-not-available-in-this-browser');
  const { db } = await openRestoreDatabase(factory);
  try {
    const transaction = db.transaction(RESTORE_STORE, 'readwrite');
    transaction.objectStore(RESTORE_STORE).put({ backup: request.backup, previousNoteIds: [...request.previousNoteIds] }, RESTORE_KEY);
    await transactionCommitted(transaction);
  } finally {
    db.close();
  }
}

/**
 * Reads the pending request without deleting it: it must survive a failure of the wipe or of
 * applying the backup, and is tried again at the next start.
 */
export async function takePendingRestore(): Promise<PendingRestore | null> {
  const factory = platformIndexedDB();
  if (!factory) return null;
  const { db, created } = await openRestoreDatabase(factory);
  if (created) {
    db.close();
    await deleteDatabase(RESTORE_DB);
    return null;
  }
  try {
    const value = await new Promise<unknown>((resolve) => {
      try {
        const read = db.transaction(RESTORE_STORE, 'readonly').objectStore(RESTORE_STORE).get(RESTORE_KEY);
        read.onsuccess = () => resolve(read.result);
        read.onerror = (event) => {
          event.preventDefault();
          resolve(null);
        };
      } catch {
        resolve(null);
      }
    });
    return isPendingRestore(value) ? { backup: value.backup, previousNoteIds: [...value.previousNoteIds] } : null;
  } finally {
    db.close();
  }
}

/** Called only after a fully successful restore. */
export function clearPendingRestore(): Promise<void> {
  return deleteDatabase(RESTORE_DB);
}
