// The note text index: every note body duplicated into one store read in one go at start-up and
// held in memory, because bodies are separate documents loaded only when opened. The same texts
// feed previews, the link index and global search.
import type { Id } from '../core/ids';
import { SearchCache, type SearchDoc, type SearchHit, type SearchOptions } from '../core/search';
import { decryptPayload, encryptPayload } from '../core/crypto';
import { spaceKey } from './crypto/spaceKeys';
import { SEARCH_DB, SPACE_ID, withNoteBody, workspace } from './store';

const STORE = 'text';
const WRITE_FAILED = 'search-index-write-failed';

/**
 * How index entries are stored. Plain spaces keep strings; a locked space seals every entry under
 * its key, because the index is a complete copy of every note's text.
 */
export interface SearchEntryCodec {
  seal(text: string): Promise<string | Uint8Array>;
  /**
   * The text of a stored value, or null when it cannot be opened (no key, wrong key, foreign
   * value); at once when no decryption is needed.
   */
  open(value: unknown): string | null | Promise<string | null>;
}

/** Entries sealed under the space key whenever it is in memory; strings are read as they are. */
export function keyedEntryCodec(key: () => CryptoKey | null): SearchEntryCodec {
  return {
    async seal(text) {
      const current = key();
      return current ? encryptPayload(current, new TextEncoder().encode(text)) : text;
    },
    open(value) {
      if (typeof value === 'string') return value;
      const current = key();
      if (!current) return null;
      const bytes = value instanceof Uint8Array ? value : value instanceof ArrayBuffer ? new Uint8Array(value) : null;
      if (!bytes) return null;
      return decryptPayload(current, bytes).then((plain) => (plain ? new TextDecoder().decode(plain) : null));
    },
  };
}

let codec: SearchEntryCodec = keyedEntryCodec(() => spaceKey(SPACE_ID));

/** Chooses how entries are sealed and opened; set before the index loads. */
export function setSearchEntryCodec(next: SearchEntryCodec): void {
  codec = next;
}

const texts = new Map<Id, string>();
let textVersion = 0;
const listeners = new Set<() => void>();
let connection: Promise<IDBDatabase> | null = null;

function changed(): void {
  textVersion++;
  for (const listener of [...listeners]) listener();
}

function openDatabase(): Promise<IDBDatabase> {
  connection ??= new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(SEARCH_DB, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => {
      const db = request.result;
      // Another window deleting this space must not wait for us: let go, reopen on next use.
      db.onversionchange = () => {
        db.close();
        connection = null;
      };
      resolve(db);
    };
    request.onerror = () => {
      connection = null;
      reject(request.error ?? new Error(WRITE_FAILED));
    };
    request.onblocked = () => undefined;
  });
  return connection;
}

/** Runs one transaction and settles when it completes: a request can succeed and still roll back. */
async function inTransaction<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => () => T): Promise<T> {
  const db = await openDatabase();
  return new Promise<T>((resolve, reject) => {
    const transaction = db.transaction(STORE, mode);
    const result = work(transaction.objectStore(STORE));
    transaction.oncomplete = () => resolve(result());
    const failed = () => reject(transaction.error ?? new Error(WRITE_FAILED));
    transaction.onerror = (event) => {
      event.preventDefault();
      failed();
    };
    transaction.onabort = failed;
  });
}

/** Holds the text at once (readers see it while the write is pending) and stores it sealed. */
export function putText(id: Id, text: string): Promise<void> {
  return putTexts([[id, text]]);
}

/** `putText` for many notes: held at once, stored in one transaction (a restore puts thousands). */
export async function putTexts(entries: readonly (readonly [Id, string])[]): Promise<void> {
  let any = false;
  for (const [id, text] of entries) {
    if (texts.get(id) === text) continue;
    texts.set(id, text);
    any = true;
  }
  if (any) changed();
  const values = await Promise.all(entries.map(([, text]) => codec.seal(text)));
  await inTransaction('readwrite', (store) => {
    entries.forEach(([id], i) => store.put(values[i], id));
    return () => undefined;
  });
}

export function removeText(id: Id): Promise<void> {
  return removeTexts([id]);
}

/** `removeText` for many notes: forgotten at once, deleted in one transaction (a purge drops hundreds). */
export async function removeTexts(ids: readonly Id[]): Promise<void> {
  if (ids.length === 0) return;
  let any = false;
  for (const id of ids) any = texts.delete(id) || any;
  if (any) changed();
  await inTransaction('readwrite', (store) => {
    for (const id of ids) store.delete(id);
    return () => undefined;
  });
}

export function indexedText(id: Id): string {
  return texts.get(id) ?? '';
}

export function hasIndexedText(id: Id): boolean {
  return texts.has(id);
}

export function indexedTextVersion(): number {
  return textVersion;
}

export function subscribeIndexedText(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Changes of the notes map (titles, tags, states, notes added or purged) move this counter.
let notesVersion = 0;
workspace.notes.observeDeep(() => {
  notesVersion++;
});

let docsCache: { root: number; text: number; docs: SearchDoc[] } | null = null;

/** A document for every note of `listNotes` (all states; callers filter), with its held text. */
export function searchDocs(): SearchDoc[] {
  if (docsCache && docsCache.root === notesVersion && docsCache.text === textVersion) return docsCache.docs;
  const docs = workspace.listNotes().map((note) => ({ id: note.id, title: note.title, tags: note.tags, text: texts.get(note.id) ?? '' }));
  docsCache = { root: notesVersion, text: textVersion, docs };
  return docs;
}

const noteSearch = new SearchCache();
let prunedAt = -1;

/**
 * Searches the notes exactly as `search` over `searchDocs` would, with a filter applied before the
 * limit so that a filtered list never loses matches behind it.
 */
export function searchNotes(query: string, options: SearchOptions = {}): SearchHit[] {
  const docs = searchDocs();
  if (prunedAt !== notesVersion) {
    noteSearch.prune(docs.map((doc) => doc.id));
    prunedAt = notesVersion;
  }
  return noteSearch.search(docs, query, options);
}

/** How many notes one step of the warm-up prepares: a few milliseconds, so input is never held up. */
const WARM_SLICE = 250;

/**
 * Prepares every note for search in small steps, one task each, so that the first keystroke of a
 * search does not pay for all of them at once. Stops early when the notes change meanwhile: the
 * next search prepares what is left.
 */
export function warmNoteSearch(): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const docs = searchDocs();
  const step = (start: number) => {
    timer = null;
    if (searchDocs() !== docs) return;
    const next = noteSearch.prepareAhead(docs, start, WARM_SLICE);
    if (next < docs.length) timer = setTimeout(() => step(next), 0);
  };
  timer = setTimeout(() => step(0), 0);
  return () => {
    if (timer !== null) clearTimeout(timer);
  };
}

export type StoredTexts = readonly [keys: IDBValidKey[], values: unknown[]];

// One request for a whole large index is several times slower in WebKit than the same entries
// asked for in slices: the cost of a request grows faster than its size. A few slices are asked
// for at a time; more in flight did not read faster.
const READ_SLICE = 500;
const SLICES_IN_FLIGHT = 2;

/**
 * Reads every stored entry as it is, in one transaction so that the slices agree, and hands each
 * slice to `onSlice` as it arrives (every key, the index of the slice's first entry and its values),
 * so that work on it can begin while the rest is read. With many notes this is the longest read of
 * the start. Gives every key once all slices have arrived; the values are not kept.
 */
function readStoredSlices(onSlice: (keys: readonly IDBValidKey[], start: number, values: unknown[]) => void): Promise<IDBValidKey[]> {
  const keys: IDBValidKey[] = [];
  return inTransaction('readonly', (store) => {
    let next = 0;
    // Each slice asks for the next from its own success, which keeps the transaction alive.
    const askNext = () => {
      if (next >= keys.length) return;
      const start = next;
      next = Math.min(keys.length, start + READ_SLICE);
      const slice = store.getAll(IDBKeyRange.bound(keys[start], keys[next - 1]!));
      slice.onsuccess = () => {
        askNext();
        onSlice(keys, start, slice.result);
      };
    };
    const keyRequest = store.getAllKeys();
    keyRequest.onsuccess = () => {
      keys.push(...keyRequest.result);
      for (let i = 0; i < SLICES_IN_FLIGHT; i++) askNext();
    };
    return () => keys;
  });
}

/** Every stored entry as it is: the keys and, at the same positions, their stored values. */
export async function readStoredTexts(): Promise<StoredTexts> {
  const values: unknown[] = [];
  const keys = await readStoredSlices((_, start, slice) => slice.forEach((value, offset) => (values[start + offset] = value)));
  return [keys, values];
}

/**
 * Opens the stored values of entries `start` onwards into `opened`: plain ones at once, without a
 * promise each (ten thousand promises for nothing cost the start a noticeable moment), sealed ones
 * all decrypting together. An entry that does not open is left empty.
 */
function openEntries(keys: readonly IDBValidKey[], start: number, values: readonly unknown[], opened: (string | null | undefined)[]): Promise<unknown> {
  const sealed: Promise<void>[] = [];
  values.forEach((value, offset) => {
    const i = start + offset;
    if (typeof keys[i] !== 'string') return;
    try {
      const text = codec.open(value);
      if (text === null || typeof text === 'string') opened[i] = text;
      else sealed.push(text.then((plain) => void (opened[i] = plain), () => undefined));
    } catch {
      // unopenable: rebuilt from its body
    }
  });
  return Promise.all(sealed);
}

/**
 * Takes in the whole store (`onRead` hears when it has been read), then fills the gaps
 * (notes created before the index, notes that arrived from another device) one by one through
 * temporary leases, so that neither thousands of bodies stay open nor every note gets attached to
 * synchronisation.
 */
export async function loadSearchIndex(onRead?: () => void): Promise<void> {
  // Each slice is opened as it arrives: in a locked space its decryptions run while the next
  // slices are read, rather than all of them after the whole read.
  const opened: (string | null | undefined)[] = [];
  const opening: Promise<unknown>[] = [];
  const keys = await readStoredSlices((all, start, values) => opening.push(openEntries(all, start, values, opened)));
  onRead?.();
  await Promise.all(opening);
  let moved = false;
  keys.forEach((key, i) => {
    const text = opened[i];
    // Unopenable entries are rebuilt from the bodies below like any other gap.
    if (typeof key !== 'string' || text === null || text === undefined || texts.get(key) === text) return;
    texts.set(key, text);
    moved = true;
  });
  if (moved) changed();
  // Identifiers only: copying ten thousand records to learn which texts are missing costs the start.
  for (const id of [...workspace.notes.keys()]) {
    // Purged while earlier gaps were filled: opening it would make its body anew.
    if (texts.has(id) || !workspace.notes.has(id)) continue;
    await withNoteBody(id, (text) => putText(id, text.toString()));
  }
}

/** Closes the connection; a database with an open connection is not deleted. */
export async function closeSearchIndex(): Promise<void> {
  const pending = connection;
  connection = null;
  if (!pending) return;
  try {
    (await pending).close();
  } catch {
    // It never opened: nothing to close.
  }
}
