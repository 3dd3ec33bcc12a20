// The document store of a locked space: an append-only log of Yjs updates in IndexedDB, each record
// sealed with the space key (nonce ‖ ciphertext ‖ tag) before it reaches the database, replaced now
// and then by one encrypted snapshot. Someone who reaches the disk sees how many records there are
// and when they were written, not one byte of content. It fails closed: a log that does not verify
// or a write that does not commit stops the store for good and says why, once.
import * as Y from 'yjs';
import { decryptPayload, encryptPayload } from '../../core/crypto';
import { TranslatedError, type TranslationKey } from '../i18n';
import type { Persistence } from '../store';
import { StorageError, transactionCommitted as committed } from '../storage';
import { skipEncodingOwnTransactions } from '../ownUpdates';

export const COMPACT_EVERY = 300;
const UPDATES = 'updates';

type EncryptedStorageMessageKey = Extract<
  TranslationKey,
  | 'encrypted-storage-holds-a-record-of-an-unknown-format'
  | 'part-of-the-encrypted-data-is-damaged-or-written-with-another-key'
  | 'the-space-is-locked-storage-cannot-be-opened-without-a-key'
>;

/** A failure of the encrypted store, with its fixed message. */
export class EncryptedStorageError extends TranslatedError<EncryptedStorageMessageKey> {
  override readonly name = 'EncryptedStorageError';
}

interface LogRecords {
  keys: IDBValidKey[];
  values: unknown[];
}

function requestDone<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new StorageError('storage-did-not-open'));
  });
}

function asError(error: unknown, fallback: 'could-not-write-the-changes' | 'storage-did-not-open'): Error {
  if (error instanceof Error) return error;
  // DOMExceptions from another realm still carry a name and a message worth showing.
  const message = (error as { message?: unknown } | null | undefined)?.message;
  if (typeof message === 'string' && message) return Object.assign(new Error(message), { name: String((error as { name?: unknown }).name ?? 'Error') });
  return new StorageError(fallback);
}

export class EncryptedPersistence implements Persistence {
  readonly doc: Y.Doc;
  readonly ready: Promise<void>;
  readonly compactEvery: number;
  private failed: Error | null = null;
  private loaded = false;
  private readonly name: string;
  private readonly key: CryptoKey;
  private readonly onFailure: ((error: Error) => void) | undefined;
  private db: IDBDatabase | null = null;
  private opening: Promise<IDBDatabase> | null = null;
  private closed = false;
  private loadOver = false;
  private pending = 0;
  private compactionRunning = false;
  private readonly listeners = new Set<() => void>();
  private readonly handler: (update: Uint8Array, origin: unknown) => void;
  private queue: Promise<void>;
  private destroying: Promise<void> | null = null;
  private readonly unhookOwn: () => void;

  constructor(name: string, doc: Y.Doc, key: CryptoKey, compactEvery: number = COMPACT_EVERY, onFailure?: (error: Error) => void) {
    this.name = name;
    this.doc = doc;
    this.key = key;
    this.compactEvery = Number.isFinite(compactEvery) ? Math.max(1, Math.floor(compactEvery)) : COMPACT_EVERY;
    this.onFailure = onFailure;
    // Updates this store applied itself (load, compaction) came from the disk.
    this.handler = (update, origin) => {
      if (origin === this) return;
      this.enqueue(() => this.append(update));
    };
    doc.on('update', this.handler);
    this.unhookOwn = skipEncodingOwnTransactions(doc, this, this.handler, () => !this.failed && !this.destroying);
    this.ready = this.load();
    this.ready.catch(() => undefined);
    // Every write waits for the verified load: a new record is never written beside a damaged log.
    this.queue = this.ready;
  }

  /** The load has finished and succeeded. */
  get synced(): boolean {
    return this.loaded;
  }

  /** The first failure of this store; once set it never changes. */
  get failure(): Error | null {
    return this.failed;
  }

  /** Whether a compaction is running now (diagnostics and crash tests). */
  get compacting(): boolean {
    return this.compactionRunning;
  }

  once(event: 'synced', listener: () => void): void {
    if (event !== 'synced') return;
    if (this.loadOver) listener();
    else this.listeners.add(listener);
  }

  /** Completes when every update accepted so far is committed; fails if the store failed. */
  whenIdle(): Promise<void> {
    return this.queue.then(() => {
      if (this.failed) throw this.failed;
    });
  }

  /** Stops the store after every accepted write is on disk. */
  destroy(): Promise<void> {
    if (this.destroying) return this.destroying;
    // The order is the point: no new writes, then the queued ones finish, only then closed.
    this.doc.off('update', this.handler);
    this.unhookOwn();
    this.destroying = this.queue
      .catch(() => undefined)
      .then(() => {
        this.closed = true;
        this.closeConnection();
        this.endLoad();
      });
    return this.destroying;
  }

  private enqueue(work: () => Promise<void>): void {
    if (this.closed) return;
    // After a failure the chain stays failed and nothing later runs.
    this.queue = this.queue.then(work);
    this.queue.catch(() => undefined);
  }

  private open(): Promise<IDBDatabase> {
    if (this.failed) return Promise.reject(this.failed);
    if (this.db) return Promise.resolve(this.db);
    if (this.opening) return this.opening;
    this.opening = new Promise<IDBDatabase>((resolve, reject) => {
      let request: IDBOpenDBRequest;
      try {
        request = indexedDB.open(this.name, 1);
      } catch (error) {
        reject(error);
        return;
      }
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(UPDATES)) db.createObjectStore(UPDATES, { autoIncrement: true });
      };
      request.onsuccess = () => {
        const db = request.result;
        if (this.failed || this.closed) {
          db.close();
          reject(this.failed ?? new StorageError('storage-closed'));
          return;
        }
        // Another window or a newer version wants the database: this store no longer owns a
        // reliable channel for writing.
        db.onversionchange = () => {
          db.close();
          if (this.db === db) this.db = null;
          this.fail(new StorageError('local-storage-changed-in-another-zeku-window'), 'could-not-write-the-changes');
        };
        // The browser closed it under us (site data cleared).
        db.onclose = () => {
          if (this.db === db) this.db = null;
          this.fail(new StorageError('storage-closed'), 'could-not-write-the-changes');
        };
        this.db = db;
        resolve(db);
      };
      request.onerror = (event) => {
        event.preventDefault();
        reject(request.error ?? new StorageError('storage-did-not-open'));
      };
    }).finally(() => {
      this.opening = null;
    });
    return this.opening;
  }

  private async readLog(db: IDBDatabase): Promise<LogRecords> {
    const transaction = db.transaction(UPDATES, 'readonly');
    const store = transaction.objectStore(UPDATES);
    const [keys, values] = await Promise.all([requestDone(store.getAllKeys()), requestDone(store.getAll()), committed(transaction)]);
    return { keys, values };
  }

  /** Decrypts every record, or names the first that is not ours. Nothing is applied here. */
  private async decryptAll(values: unknown[]): Promise<Uint8Array[] | EncryptedStorageError> {
    if (!values.every((value) => value instanceof Uint8Array)) return new EncryptedStorageError('encrypted-storage-holds-a-record-of-an-unknown-format');
    // All at once: the platform decrypts on its own threads, and one await per record would make
    // opening a note cost a round trip per keystroke ever stored.
    const plain = await Promise.all((values as Uint8Array[]).map((value) => decryptPayload(this.key, value)));
    if (plain.some((update) => update === null)) return new EncryptedStorageError('part-of-the-encrypted-data-is-damaged-or-written-with-another-key');
    return plain as Uint8Array[];
  }

  private applyAll(updates: Uint8Array[]): void {
    // One transaction: hundreds of records make one redraw, not hundreds.
    this.doc.transact(() => {
      for (const update of updates) Y.applyUpdate(this.doc, update, this);
    }, this);
  }

  private async load(): Promise<void> {
    try {
      const db = await this.open();
      const { values } = await this.readLog(db);
      const updates = await this.decryptAll(values);
      if (updates instanceof Error) throw updates;
      if (this.failed) throw this.failed;
      this.applyAll(updates);
      this.pending = updates.length;
      this.loaded = true;
    } catch (error) {
      throw this.fail(error, 'storage-did-not-open');
    } finally {
      // Nobody may wait on "Loading…" for ever; whether it worked is told by `failure`.
      this.endLoad();
    }
  }

  private async append(update: Uint8Array): Promise<void> {
    try {
      const db = await this.open();
      const record = await encryptPayload(this.key, update);
      if (this.failed) throw this.failed;
      const transaction = db.transaction(UPDATES, 'readwrite');
      transaction.objectStore(UPDATES).add(record);
      await committed(transaction);
      this.pending += 1;
      if (this.pending >= this.compactEvery) await this.compact(db);
    } catch (error) {
      // The first failed write stops the intake of edits: typing into a document that no longer
      // saves must not go on.
      throw this.fail(error, 'could-not-write-the-changes');
    }
  }

  /**
   * Replaces the log by one snapshot. The database may be shared with another window, so the whole
   * log is read and merged first, and only what was read is deleted.
   */
  private async compact(db: IDBDatabase): Promise<void> {
    this.compactionRunning = true;
    try {
      const { keys, values } = await this.readLog(db);
      const updates = await this.decryptAll(values);
      // What is not ours is not deleted; appending goes on and the next append tries again.
      if (updates instanceof Error) return;
      if (this.failed) throw this.failed;
      this.applyAll(updates);
      const snapshot = await encryptPayload(this.key, Y.encodeStateAsUpdate(this.doc));
      if (this.failed) throw this.failed;
      const last = keys[keys.length - 1];
      const transaction = db.transaction(UPDATES, 'readwrite');
      const store = transaction.objectStore(UPDATES);
      // Snapshot first, deletion after, in one transaction: no crash leaves neither. Keys only
      // grow, so every key up to the last one read was read: records appended since survive.
      store.add(snapshot);
      if (last !== undefined) store.delete(IDBKeyRange.upperBound(last));
      await committed(transaction);
      this.pending = 1;
    } finally {
      this.compactionRunning = false;
    }
  }

  private fail(error: unknown, fallback: 'could-not-write-the-changes' | 'storage-did-not-open'): Error {
    if (this.failed) return this.failed;
    const failure = asError(error, fallback);
    this.failed = failure;
    this.doc.off('update', this.handler);
    this.closed = true;
    this.closeConnection();
    this.onFailure?.(failure);
    return failure;
  }

  private closeConnection(): void {
    const db = this.db;
    this.db = null;
    if (!db) return;
    db.onversionchange = null;
    db.onclose = null;
    try {
      db.close();
    } catch {
      // Already closed.
    }
  }

  private endLoad(): void {
    this.loadOver = true;
    const listeners = [...this.listeners];
    this.listeners.clear();
    for (const listener of listeners) listener();
  }
}
