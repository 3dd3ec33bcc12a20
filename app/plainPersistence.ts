// The document store of an unencrypted space: the y-indexeddb provider (its on-disk layout is the
// stored format), with what the library leaves out added around it. The library reports no errors:
// a connection closed by another window (a deletion, an upgrade) would make it throw inside the
// editor's transaction or drop the next edits without a word. Here such a connection fails the store
// like the encrypted one fails, so the application turns read-only instead of pretending to save.
import type * as Y from 'yjs';
import { IndexeddbPersistence } from 'y-indexeddb';
import type { Persistence } from './store';
import { StorageError } from './storage';

const BARRIER_KEY = '__zeku_durable_barrier__';
/** The object stores the library writes to; a barrier must overlap every one of them. */
const WRITTEN_STORES = ['updates', 'custom'];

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
  private closing: Promise<void> | null = null;

  constructor(name: string, doc: Y.Doc, onFailure?: (error: Error) => void) {
    this.doc = doc;
    this.onFailure = onFailure;
    const provider = new IndexeddbPersistence(name, doc);
    this.provider = provider;

    // The library writes from the document's update event; on a closed connection that write throws
    // out of whoever changed the document. Wrap it so the failure lands here instead.
    const write = provider._storeUpdate;
    const guarded = (update: Uint8Array, origin: unknown) => {
      try {
        write(update, origin);
      } catch (error) {
        this.fail(closedConnection(error) ? new StorageError('storage-closed') : error);
      }
    };
    doc.off('update', write);
    provider._storeUpdate = guarded;
    doc.on('update', guarded);

    provider.on('synced', () => this.notify());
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
    return this.provider.synced;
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
    const db = this.provider.db;
    if (!db) return Promise.reject(new StorageError('storage-did-not-open'));
    return this.barrierOn(db);
  }

  /** Stops listening, lets the writes already issued commit, then closes the database. */
  destroy(): Promise<void> {
    if (this.closing) return this.closing;
    this.destroyed = true;
    const provider = this.provider;
    const db = provider.db;
    this.doc.off('update', provider._storeUpdate);
    // A load that can no longer finish must not leave anyone waiting for it.
    this.notify();
    if (!db) {
      // Never opened: the library closes the connection if the open ever completes; waiting for
      // that could last for ever.
      provider.destroy().catch(() => undefined);
      this.closing = Promise.resolve();
      return this.closing;
    }
    const written = this.failure ? Promise.resolve() : this.barrierOn(db).catch(() => undefined);
    this.closing = written.then(() => provider.destroy()).catch(() => undefined);
    return this.closing;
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
    if (provider._storeTimeoutId !== null) clearTimeout(provider._storeTimeoutId);
    provider._storeTimeoutId = null;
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
