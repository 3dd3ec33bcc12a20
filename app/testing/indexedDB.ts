// IndexedDB for Node tests: fake-indexeddb, a complete in-memory implementation. Each test gets a
// fresh factory, so databases never leak between tests; a "restart" keeps the factory and reloads
// the application modules over it.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';

export function installFreshIndexedDB(): IDBFactory {
  const factory = new IDBFactory();
  Object.defineProperty(globalThis, 'indexedDB', { value: factory, configurable: true, writable: true });
  return factory;
}

export async function databaseNames(): Promise<string[]> {
  return (await indexedDB.databases()).map((info) => info.name ?? '').sort();
}

/**
 * Another window's connection: opens the database and ignores requests to close, so deletions and
 * upgrades elsewhere stay blocked until `close` is called.
 */
export function holdDatabase(name: string, version?: number): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = version === undefined ? indexedDB.open(name) : indexedDB.open(name, version);
    request.onupgradeneeded = () => {
      const db = request.result;
      for (const store of ['updates', 'custom']) if (!db.objectStoreNames.contains(store)) db.createObjectStore(store, { autoIncrement: store === 'updates' });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** Resolves with how a deletion ended: "deleted", "blocked" (still pending) or the error's name. */
export function deleteFromElsewhere(name: string): Promise<'deleted' | 'blocked' | string> {
  return new Promise((resolve) => {
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = () => resolve('deleted');
    request.onblocked = () => resolve('blocked');
    request.onerror = () => resolve(request.error?.name ?? 'error');
  });
}

/** Another window upgrading the database to a new version. */
export function upgradeFromElsewhere(name: string, version: number): Promise<'upgraded' | 'blocked' | string> {
  return new Promise((resolve) => {
    const request = indexedDB.open(name, version);
    request.onsuccess = () => {
      request.result.close();
      resolve('upgraded');
    };
    request.onblocked = () => resolve('blocked');
    request.onerror = () => resolve(request.error?.name ?? 'error');
  });
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
}

export function deferred<T = void>(): Deferred<T> {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

interface FakeTransaction extends IDBTransaction {
  _requests: { request: IDBRequest }[];
  _state: string;
  _start(): void;
  _abort(name: string): void;
}

const doomed = new WeakSet<IDBTransaction>();

/**
 * Lets the transaction run every request it still gets, then aborts it where it would commit, as a
 * disk that checks its quota at commit does: every request has succeeded, the commit fails.
 */
function abortAtCommit(transaction: IDBTransaction): void {
  if (doomed.has(transaction)) return;
  doomed.add(transaction);
  const fake = transaction as FakeTransaction;
  const start = fake._start;
  fake._start = function (this: FakeTransaction) {
    if (this._state !== 'finished' && this._requests.every(({ request }) => request.readyState === 'done')) {
      this._abort('QuotaExceededError');
      return;
    }
    start.call(this);
  };
}

/**
 * From now on, the writes `refused` picks (counting from 1) are accepted by their request and
 * refused at commit with QuotaExceededError, as on a full disk. Returns the function that stops it.
 */
export function refuseCommits(method: 'add' | 'put', refused: (nth: number) => boolean): () => void {
  const prototype = (globalThis as unknown as { IDBObjectStore: { prototype: IDBObjectStore } }).IDBObjectStore.prototype;
  const original = prototype[method];
  let count = 0;
  prototype[method] = function (this: IDBObjectStore, ...args: [unknown, IDBValidKey?]) {
    const request = original.apply(this, args);
    if (refused(++count)) {
      const transaction = this.transaction;
      request.addEventListener('success', () => abortAtCommit(transaction));
    }
    return request;
  };
  return () => {
    prototype[method] = original;
  };
}

/**
 * From now on, the writes `failed` picks (counting from 1) fail their own request with
 * ConstraintError, as a write the database rejects does. Returns the function that stops it.
 */
export function failRequests(method: 'add' | 'put', failed: (nth: number) => boolean): () => void {
  const prototype = (globalThis as unknown as { IDBObjectStore: { prototype: IDBObjectStore } }).IDBObjectStore.prototype;
  const original = prototype[method];
  let count = 0;
  prototype[method] = function (this: IDBObjectStore, ...args: [unknown, IDBValidKey?]) {
    if (!failed(++count)) return original.apply(this, args);
    const transaction = this.transaction as IDBTransaction & { _execRequestAsync(request: { operation(): never; source: IDBObjectStore }): IDBRequest };
    return transaction._execRequestAsync({
      operation: () => {
        throw new DOMException('The write was rejected.', 'ConstraintError');
      },
      source: this,
    });
  };
  return () => {
    prototype[method] = original;
  };
}
