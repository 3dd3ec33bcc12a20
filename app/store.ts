// The one place where the workspace meets storage: the single Workspace of this process, the store
// of its root document, note bodies lent to editors and short-lived readers, and the few
// destructive operations. Saving is a layer under the documents, not a command: each store writes
// every change as it happens.
import type * as Y from 'yjs';
import type { Id } from '../core/ids';
import { Workspace } from '../core/workspace';
import { COMPACT_EVERY, EncryptedPersistence, EncryptedStorageError } from './crypto/encryptedPersistence';
import { isSpaceLocked, spaceKey } from './crypto/spaceKeys';
import { PlainPersistence } from './plainPersistence';
import { activeSpaceId, noteDatabaseName, rootDatabaseName, searchDatabaseName } from './spaces';
import { StorageError, databaseLooksEncrypted, deleteDatabase } from './storage';
import { forgetSpaceSync } from './sync/names';
import { reportStorageFailure, type StorageFailureScope } from './storageHealth';

/** What the store needs of a document's storage provider; the plain and the encrypting one both answer. */
export interface Persistence {
  /** The stored content has been loaded into the document. */
  readonly synced: boolean;
  readonly doc: Y.Doc;
  /** Only on the encrypting provider: completes when loaded, fails with the storage error. */
  readonly ready?: Promise<void>;
  /** Calls the listener once loading has ended. */
  once(event: 'synced', listener: () => void): void;
  /** Stops listening, lets queued writes finish, closes the database. */
  destroy(): Promise<void>;
  /** The store's failure, if one happened. */
  readonly failure?: Error | null;
  /** Only on the encrypting provider: completes when every queued write is committed. */
  whenIdle?(): Promise<void>;
}

export const ROOT_LOAD_TIMEOUT_MS = 15_000;

// Fixed for the life of the process: switching spaces restarts the interface, because providers,
// the search index and sync are all bound to one space's documents.
export const SPACE_ID: string = activeSpaceId();
export const workspace = new Workspace(SPACE_ID);
export const ROOT_DB = rootDatabaseName(SPACE_ID);
export const SEARCH_DB = searchDatabaseName(SPACE_ID);

export function noteDbName(id: Id): string {
  return noteDatabaseName(SPACE_ID, id);
}

interface BodyHolding {
  provider: Persistence;
  /** Set by an editor or another long-lived holder. */
  retained: boolean;
  /** Current temporary leases. */
  readers: number;
}

/**
 * Synchronisation's hold on note bodies, set while a sync connection exists: a body travels only
 * while acquired, and a failed store stops sync before any remote update lands in it.
 */
export interface BodySync {
  attach(id: Id, doc: Y.Doc, loaded: Promise<void>, durable: () => Promise<void>, loadedNow: () => boolean): void;
  release(id: Id): void;
  stop(): void;
}

let bodySync: BodySync | null = null;

export function setBodySync(next: BodySync | null): void {
  bodySync = next;
}

let rootProvider: Persistence | null = null;
const bodies = new Map<Id, BodyHolding>();

function createPersistence(name: string, doc: Y.Doc, scope: StorageFailureScope): Persistence {
  const onFailure = (error: Error) => {
    // Synchronisation is stopped first, so no remote update lands in a document that can no
    // longer be written.
    bodySync?.stop();
    reportStorageFailure(scope, error);
  };
  const key = spaceKey(SPACE_ID);
  if (key) return new EncryptedPersistence(name, doc, key, COMPACT_EVERY, onFailure);
  // A key missing beside an envelope is the caller's ordering error; plaintext written over an
  // encrypted store would be far worse than failing loudly.
  if (isSpaceLocked(SPACE_ID)) throw new EncryptedStorageError('the-space-is-locked-storage-cannot-be-opened-without-a-key');
  return new PlainPersistence(name, doc, onFailure);
}

/** Completes when every write of that document issued before the call is durable. */
export function persistenceBarrier(provider: Persistence): Promise<void> {
  if (provider.whenIdle) return provider.whenIdle();
  if (provider instanceof PlainPersistence) return provider.barrier();
  return Promise.reject(new StorageError('storage-did-not-open'));
}

function withTimeout<T>(work: Promise<T>, timeoutMs: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new StorageError('local-storage-did-not-answer-in-time-data-not-loaded')), timeoutMs);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

/** The end of a provider's load: fails with its failure, or when it ended without loading (destroyed). */
function loadEnded(provider: Persistence): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    provider.once('synced', () => {
      if (provider.failure) reject(provider.failure);
      else if (!provider.synced) reject(new StorageError('storage-did-not-open'));
      else resolve();
    });
  });
}

function loadedPromise(provider: Persistence): Promise<void> {
  if (provider.synced) return Promise.resolve();
  if (provider.ready) return provider.ready;
  return loadEnded(provider);
}

/** Completes once the provider has loaded; fails with its failure or after the time-out. */
export function providerLoaded(provider: Persistence, timeoutMs: number = ROOT_LOAD_TIMEOUT_MS): Promise<void> {
  return withTimeout(loadedPromise(provider), timeoutMs);
}

/**
 * Attaches the root document to storage and waits until it is loaded, failing after the time-out.
 * A plain store never opens a database whose layout is the encrypted store's: its envelope was
 * lost, and plaintext written beside that ciphertext would be worse than not opening.
 */
export function initRootPersistence(timeoutMs: number = ROOT_LOAD_TIMEOUT_MS): Promise<void> {
  if (rootProvider?.synced) return Promise.resolve();
  // The plain store reports a database that does not open only by never loading, hence the time-out;
  // the layout check waits behind the same blocked database, so it runs inside it too.
  return withTimeout(attachRoot(), timeoutMs);
}

async function attachRoot(): Promise<void> {
  if (!rootProvider && !spaceKey(SPACE_ID) && !isSpaceLocked(SPACE_ID) && (await databaseLooksEncrypted(ROOT_DB))) {
    throw new EncryptedStorageError('the-space-is-locked-storage-cannot-be-opened-without-a-key');
  }
  rootProvider ??= createPersistence(ROOT_DB, workspace.doc, { kind: 'root' });
  const provider = rootProvider;
  if (provider.synced) return;
  return provider.ready ?? loadEnded(provider);
}

export function rootPersistenceBarrier(): Promise<void> {
  if (!rootProvider) return Promise.reject(new StorageError('storage-did-not-open'));
  return persistenceBarrier(rootProvider);
}

export interface OpenNoteBody {
  text: Y.Text;
  loaded: Promise<void>;
  durable: () => Promise<void>;
}

function acquire(id: Id, retain: boolean): OpenNoteBody & { holding: BodyHolding } {
  const doc = workspace.noteBody(id);
  const text = doc.getText('md');
  let holding = bodies.get(id);
  // Yjs replaces a body sub-document when an update describes the note anew (an import, a catch-up);
  // a provider bound to the discarded document would write into nothing.
  if (holding && holding.provider.doc !== doc) {
    bodies.delete(id);
    void holding.provider.destroy().catch(() => undefined);
    holding = undefined;
  }
  if (!holding) {
    holding = { provider: createPersistence(noteDbName(id), doc, { kind: 'note', noteId: id }), retained: false, readers: 0 };
    bodies.set(id, holding);
  }
  if (retain) holding.retained = true;
  const provider = holding.provider;
  const loaded = loadedPromise(provider);
  // A caller that never awaits the load must not leave an unhandled rejection behind.
  loaded.catch(() => undefined);
  const durable = () => persistenceBarrier(provider);
  bodySync?.attach(id, doc, loaded, durable, () => provider.synced && !provider.failure);
  return { text, loaded, durable, holding };
}

/** A note body for editing; the provider stays until `closeNoteBody`. */
export function openNoteBody(id: Id): OpenNoteBody {
  const { text, loaded, durable } = acquire(id, true);
  return { text, loaded, durable };
}

/** A temporary lease: waits for the body to load, reads, then releases what nobody else holds. */
export async function withNoteBody<T>(id: Id, read: (text: Y.Text) => T | Promise<T>): Promise<T> {
  const { text, loaded, holding } = acquire(id, false);
  holding.readers += 1;
  try {
    await loaded;
    return await read(text);
  } finally {
    holding.readers -= 1;
    // Only its own provider: an editor or an overlapping reader may hold it now, or it was replaced.
    if (!holding.retained && holding.readers === 0 && bodies.get(id) === holding) await closeNoteBody(id);
  }
}

/** Whether the body's text can be trusted: anything derived from an unloaded text would be empty. */
export function noteBodyLoaded(id: Id): boolean {
  const holding = bodies.get(id);
  if (!holding) return false;
  const provider = holding.provider;
  return provider.synced && !provider.failure && provider.doc === workspace.bodies.get(id);
}

/** The provider a note body is held by now, if any (diagnostics: what a store is doing). */
export function noteBodyStore(id: Id): Persistence | null {
  return bodies.get(id)?.provider ?? null;
}

/**
 * Gives up the note's provider. While a temporary lease still reads or writes through it, only the
 * retention ends and the last reader closes it, so that a lease's writes are not dropped.
 */
export async function closeNoteBody(id: Id): Promise<void> {
  const holding = bodies.get(id);
  if (!holding) return;
  holding.retained = false;
  if (holding.readers > 0) return;
  bodies.delete(id);
  // Remote updates must not land in a body whose store is closing: they would never be stored.
  bodySync?.release(id);
  await holding.provider.destroy();
}

/** Destroys the body's provider, then deletes its database: an open connection blocks a deletion. */
export async function deleteNoteBodyData(id: Id): Promise<void> {
  const holding = bodies.get(id);
  bodies.delete(id);
  bodySync?.release(id);
  if (holding) await holding.provider.destroy();
  await deleteDatabase(noteDbName(id));
}

/** Destroys every store of this space; needed before any of its databases can be deleted. */
export async function closeAllPersistence(): Promise<void> {
  const providers = [...bodies.values()].map((holding) => holding.provider);
  if (rootProvider) providers.push(rootProvider);
  bodies.clear();
  rootProvider = null;
  await Promise.all(providers.map((provider) => provider.destroy()));
}

/** Deletes the space's root, search and listed body databases, strictly; before any store attaches. */
export async function wipeLocalData(noteIds: readonly Id[]): Promise<void> {
  const names = [ROOT_DB, SEARCH_DB, ...noteIds.map(noteDbName)];
  await Promise.all(names.map((name) => deleteDatabase(name, true)));
  // The sync positions describe the wiped data: kept, a fold would certify what is gone.
  await forgetSpaceSync(SPACE_ID, noteIds);
}
