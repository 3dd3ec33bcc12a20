// The document store of an unencrypted space: the y-indexeddb provider (its on-disk layout is the
// stored format), with what the library leaves out added around it. The library reports no errors:
// a connection closed by another window (a deletion, an upgrade) would make it throw inside the
// editor's transaction or drop the next edits without a word. Here such a connection fails the store
// like the encrypted one fails, so the application turns read-only instead of pretending to save.
// The library also writes every update in a transaction of its own that nobody watches: a write
// that does not commit (a full disk) went unnoticed while later ones committed and barriers
// passed. Here the writes go one transaction after another through a queue, the first that does
// not commit fails the store, and nothing queued after it reaches the disk. The library's load is
// a write too (the document's state goes in before the stored updates come out) and it reports
// loading before that write commits; here the load counts only once it has committed, and is the
// first step of the queue.
import * as Y from 'yjs';
import { IndexeddbPersistence, PREFERRED_TRIM_SIZE } from 'y-indexeddb';
import { QuietTimer } from './quietTimer';
import { skipEncodingOwnTransactions } from './ownUpdates';
import type { Persistence } from './store';
import { StorageError, transactionCommitted } from './storage';

const BARRIER_KEY = '__zeku_durable_barrier__';
/** The object stores the library writes to; a barrier must overlap every one of them. */
const WRITTEN_STORES = ['updates', 'custom'];
const UPDATES = 'updates';
/** The log is compacted after this much quiet once it holds PREFERRED_TRIM_SIZE updates. */
const COMPACT_AFTER_QUIET_MS = 1000;

/**
 * Documents whose whole state their database held when their last store here closed, by database
 * name, while nothing has changed them since. A note body keeps its content in memory after its
 * store closes; the library's load would write all of it again at every reopen (a 1 MB note grew
 * by 1 MB per opening, and every later opening read each copy back).
 */
const closedStates = new WeakMap<Y.Doc, { name: string; whole: boolean; stopWatching(): void }>();

function closedConnection(error: unknown): boolean {
  return (error as { name?: unknown } | null)?.name === 'InvalidStateError';
}

export class PlainPersistence implements Persistence {
  readonly doc: Y.Doc;
  /** The first failure of this store; once set it never changes and nothing more is written. */
  failure: Error | null = null;
  private readonly provider: IndexeddbPersistence;
  private readonly onFailure: ((error: Error) => void) | undefined;
  private readonly waiting = new Set<() => void>();
  private destroyed = false;
  /** The load has committed and the library applied the stored updates. */
  private loaded = false;
  private loadWatched = false;
  private closing: Promise<void> | null = null;
  /** Every write and compaction, strictly one after another; failed for good after a failure. */
  private queue: Promise<void> = Promise.resolve();
  /** Updates waiting for the next write transaction. */
  private unwritten: Uint8Array[] = [];
  private readonly compaction = new QuietTimer(COMPACT_AFTER_QUIET_MS, () => this.enqueue(() => this.compact()));
  private compactionRunning = false;
  private readonly unhookLoads: () => void;
  private readonly name: string;
  /** Whether the load writes the document's state first: only what the disk may lack needs it. */
  private readonly loadWritesState: boolean;

  constructor(name: string, doc: Y.Doc, onFailure?: (error: Error) => void) {
    this.doc = doc;
    this.onFailure = onFailure;
    this.name = name;
    const closed = closedStates.get(doc);
    closed?.stopWatching();
    closedStates.delete(doc);
    this.loadWritesState = !(closed?.whole === true && closed.name === name);
    const provider = new IndexeddbPersistence(name, doc);
    this.provider = provider;

    // The library's writer is replaced by the queue; the library still loads, and its destroy
    // detaches whatever stands under this name.
    doc.off('update', provider._storeUpdate);
    provider._storeUpdate = (update: Uint8Array, origin: unknown) => this.accept(update, origin);
    doc.on('update', provider._storeUpdate);
    this.unhookLoads = skipEncodingOwnTransactions(doc, provider, provider._storeUpdate, () => !this.destroyed && !this.failure);

    this.watchLoad(provider);
    provider._db.then(
      (db) => {
        if (this.destroyed) return;
        // Replaces the library's silent close: another window deleting or upgrading the database
        // takes away the channel this store writes through.
        db.onversionchange = () => {
          db.close();
          this.fail(new StorageError('local-storage-changed-in-another-zeku-window'));
        };
        db.onclose = () => this.fail(new StorageError('storage-closed'));
      },
      (error: unknown) => this.fail(error instanceof Error ? error : new StorageError('storage-did-not-open')),
    );
  }

  get synced(): boolean {
    return this.loaded;
  }

  /** Whether a compaction is running now (diagnostics and crash tests). */
  get compacting(): boolean {
    return this.compactionRunning;
  }

  /** Calls the listener once loading has ended, at once if it already has; whether it worked is `failure`. */
  once(event: 'synced', listener: () => void): void {
    if (event !== 'synced') return;
    if (this.synced || this.failure) listener();
    else this.waiting.add(listener);
  }

  /** Completes when every update written before the call is committed. */
  barrier(): Promise<void> {
    if (this.failure) return Promise.reject(this.failure);
    if (!this.provider.db) return Promise.reject(new StorageError('storage-did-not-open'));
    return this.queue.then(() => {
      if (this.failure) throw this.failure;
      const db = this.provider.db;
      if (!db) throw new StorageError('storage-closed');
      return this.barrierOn(db);
    });
  }

  /** Stops listening, lets the writes already issued commit, then closes the database. */
  destroy(): Promise<void> {
    if (this.closing) return this.closing;
    this.destroyed = true;
    const provider = this.provider;
    const db = provider.db;
    this.doc.off('update', provider._storeUpdate);
    this.unhookLoads();
    this.compaction.cancel();
    // A load that can no longer finish must not leave anyone waiting for it.
    this.notify();
    if (!db) {
      // Never opened: the library closes the connection if the open ever completes; waiting for
      // that could last for ever.
      provider.destroy().catch(() => undefined);
      this.closing = Promise.resolve();
      return this.closing;
    }
    const doc = this.doc;
    const closed = { name: this.name, whole: false, stopWatching: () => doc.off('update', changed) };
    let changedSince = false;
    const changed = () => {
      changedSince = true;
      closed.whole = false;
      closed.stopWatching();
    };
    doc.on('update', changed);
    closedStates.set(doc, closed);
    const written = this.failure
      ? Promise.resolve(false)
      : this.queue.then(() => this.barrierOn(db)).then(
          () => !this.failure && this.loaded,
          () => false,
        );
    this.closing = written
      .then((whole) => {
        closed.whole = whole && !changedSince;
        return provider.destroy();
      })
      .catch(() => undefined);
    return this.closing;
  }

  /**
   * The library stores the connection on `db` and opens its load transaction at once through it:
   * the first transaction of the connection is the load's.
   */
  private watchLoad(provider: IndexeddbPersistence): void {
    let connection = provider.db;
    Object.defineProperty(provider, 'db', {
      configurable: true,
      enumerable: true,
      get: () => connection,
      set: (db: IDBDatabase | null) => {
        connection = db;
        if (!db || this.loadWatched) return;
        this.loadWatched = true;
        const open = db.transaction;
        db.transaction = ((...args: Parameters<IDBDatabase['transaction']>) => {
          Reflect.deleteProperty(db, 'transaction');
          const transaction = open.apply(db, args);
          this.watchLoadTransaction(transaction);
          return transaction;
        }) as IDBDatabase['transaction'];
      },
    });
  }

  private watchLoadTransaction(transaction: IDBTransaction): void {
    if (!this.loadWritesState) skipFirstAdd(transaction);
    const committed = transactionCommitted(transaction).then(
      () => {
        if (this.failure) throw this.failure;
        // Committed without the library applying what it read (its own steps threw): the document
        // does not hold what is stored.
        if (!this.provider.synced && !this.destroyed) throw this.fail(new StorageError('storage-did-not-open'));
        this.loaded = this.provider.synced;
        this.notify();
      },
      (error: unknown) => {
        throw this.fail(closedConnection(error) ? new StorageError('storage-closed') : error);
      },
    );
    committed.catch(() => undefined);
    this.enqueue(() => committed);
  }

  private accept(update: Uint8Array, origin: unknown): void {
    // Updates the library applied came from the disk; before the database opened, the load writes
    // the document's whole state anyway.
    if (origin === this.provider || !this.provider.db || this.failure) return;
    this.unwritten.push(update);
    if (this.unwritten.length === 1) this.enqueue(() => this.writeUnwritten());
  }

  private enqueue(work: () => Promise<void>): void {
    // After a failure the chain stays failed and nothing later runs.
    this.queue = this.queue.then(work);
    this.queue.catch(() => undefined);
  }

  /** Writes what gathered meanwhile, each update one record as the library lays them out. */
  private async writeUnwritten(): Promise<void> {
    const updates = this.unwritten;
    this.unwritten = [];
    try {
      const db = this.provider.db;
      if (!db || this.failure) throw this.failure ?? new StorageError('storage-closed');
      const transaction = db.transaction(UPDATES, 'readwrite');
      const store = transaction.objectStore(UPDATES);
      for (const update of updates) store.add(update);
      await transactionCommitted(transaction);
    } catch (error) {
      throw this.fail(closedConnection(error) ? new StorageError('storage-closed') : error);
    }
    this.provider._dbsize += updates.length;
    if (this.provider._dbsize >= PREFERRED_TRIM_SIZE) {
      // Debounced: compacting while someone types would rewrite the log at every pause of a key.
      this.compaction.poke();
    }
  }

  /**
   * Replaces the log by one full-state update: read, merge, add the state and delete what was read,
   * in one transaction, so no crash leaves the old records gone and the new one missing.
   */
  private async compact(): Promise<void> {
    this.compactionRunning = true;
    try {
      const db = this.provider.db;
      if (!db || this.failure) throw this.failure ?? new StorageError('storage-closed');
      const transaction = db.transaction(UPDATES, 'readwrite');
      const store = transaction.objectStore(UPDATES);
      const keys = store.getAllKeys();
      const values = store.getAll();
      values.onsuccess = () => {
        const last = keys.result[keys.result.length - 1];
        Y.transact(this.doc, () => {
          for (const value of values.result) Y.applyUpdate(this.doc, value as Uint8Array, this.provider);
        }, this.provider, false);
        store.add(Y.encodeStateAsUpdate(this.doc));
        if (last !== undefined) store.delete(IDBKeyRange.upperBound(last));
      };
      await transactionCommitted(transaction);
    } catch (error) {
      throw this.fail(closedConnection(error) ? new StorageError('storage-closed') : error);
    } finally {
      this.compactionRunning = false;
    }
    this.provider._dbsize = 1;
  }

  private barrierOn(db: IDBDatabase): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      let transaction: IDBTransaction;
      try {
        // IndexedDB runs transactions with overlapping scopes in order, so this read-only one
        // completes only after every earlier write to these stores has committed.
        transaction = db.transaction(WRITTEN_STORES, 'readonly');
        transaction.objectStore('custom').get(BARRIER_KEY);
      } catch (error) {
        reject(this.fail(closedConnection(error) ? new StorageError('storage-closed') : error));
        return;
      }
      const failed = () => reject(transaction.error ?? new StorageError('could-not-write-the-changes'));
      transaction.oncomplete = () => resolve();
      transaction.onerror = failed;
      transaction.onabort = failed;
    });
  }

  private notify(): void {
    const listeners = [...this.waiting];
    this.waiting.clear();
    for (const listener of listeners) listener();
  }

  private fail(error: unknown): Error {
    if (this.failure) return this.failure;
    const failure = error instanceof Error ? error : new StorageError('could-not-write-the-changes');
    this.failure = failure;
    const provider = this.provider;
    this.doc.off('update', provider._storeUpdate);
    this.compaction.cancel();
    this.unwritten = [];
    const db = provider.db;
    // Without a connection the library's own writer does nothing, whoever still calls it.
    provider.db = null;
    try {
      db?.close();
    } catch {
      // Already closed.
    }
    if (!this.destroyed) this.onFailure?.(failure);
    this.notify();
    return failure;
  }
}

/**
 * The library's load adds the document's state to the log before applying what it read; when the
 * log already holds all of it, that add becomes a harmless count the library waits on the same way.
 */
function skipFirstAdd(transaction: IDBTransaction): void {
  const objectStore = transaction.objectStore.bind(transaction);
  transaction.objectStore = (name: string) => {
    const store = objectStore(name);
    if (name !== UPDATES) return store;
    Reflect.deleteProperty(transaction, 'objectStore');
    store.add = (() => {
      Reflect.deleteProperty(store, 'add');
      return store.count();
    }) as unknown as IDBObjectStore['add'];
    return store;
  };
}
