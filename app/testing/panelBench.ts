// The notes panel benchmark's steps inside the test build: storing a prepared workspace straight
// into the databases the store reads at start (sealed when the space key is in memory, as the
// stores of a locked space write them), and the bare decode of that root document, timed in the
// same engine as the start-up it is compared with.
import * as Y from 'yjs';
import { decryptPayload, unlockWithPassword } from '../../core/crypto';
import { EncryptedPersistence } from '../crypto/encryptedPersistence';
import { isPasswordSpaceEnvelope, spaceEnvelope, spaceKey } from '../crypto/spaceKeys';
import { closeSearchIndex, keyedEntryCodec, readStoredTexts } from '../search';
import { ROOT_DB, SEARCH_DB, SPACE_ID } from '../store';

export interface PanelBenchHook {
  /**
   * Replaces the stored root document by one update (base64) in the format the store reads: the
   * plain layout, or the encrypted one when the space key is in memory.
   */
  storeRoot(updateBase64: string): Promise<void>;
  /** Adds note texts to the search index's store, sealed when the space key is in memory. */
  storeTexts(entries: [string, string][]): Promise<void>;
  /** How long opening the active space's password envelope takes: the key derivation alone. */
  timeKeyDerivation(password: string): Promise<number>;
  /**
   * Reads the stored root document and applies it to an empty document, as start-up does first; in a
   * locked space (the key in memory) its records are decrypted between the two, timed on their own.
   */
  decodeStoredRoot(): Promise<{ readMs: number; decryptMs: number; decodeMs: number; notes: number }>;
  /**
   * Reads the whole text index as start-up does, then, in a locked space, decrypts every entry and
   * decodes its text, each step timed on its own.
   */
  openStoredIndex(): Promise<{ readMs: number; decryptMs: number; decodeMs: number; characters: number }>;
}

function openWith(name: string, stores: [string, IDBObjectStoreParameters?][]): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => {
      for (const [store, options] of stores) if (!request.result.objectStoreNames.contains(store)) request.result.createObjectStore(store, options);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function complete(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  });
}

// The layout of a document database written by y-indexeddb.
const ROOT_STORES: [string, IDBObjectStoreParameters?][] = [['updates', { autoIncrement: true }], ['custom']];

async function storeRootSealed(bytes: Uint8Array, key: CryptoKey): Promise<void> {
  const doc = new Y.Doc();
  const store = new EncryptedPersistence(ROOT_DB, doc, key);
  await store.ready;
  Y.applyUpdate(doc, bytes);
  await store.whenIdle();
  await store.destroy();
  doc.destroy();
}

export const panelBench: PanelBenchHook = {
  async storeRoot(updateBase64) {
    const bytes = Uint8Array.from(atob(updateBase64), (c) => c.charCodeAt(0));
    const key = spaceKey(SPACE_ID);
    if (key) return storeRootSealed(bytes, key);
    const db = await openWith(ROOT_DB, ROOT_STORES);
    const transaction = db.transaction('updates', 'readwrite');
    transaction.objectStore('updates').clear();
    transaction.objectStore('updates').add(bytes);
    await complete(transaction);
    db.close();
  },
  async storeTexts(entries) {
    const codec = keyedEntryCodec(() => spaceKey(SPACE_ID));
    const values = await Promise.all(entries.map(([, text]) => codec.seal(text)));
    const db = await openWith(SEARCH_DB, [['text']]);
    const transaction = db.transaction('text', 'readwrite');
    entries.forEach(([id], i) => transaction.objectStore('text').put(values[i], id));
    await complete(transaction);
    db.close();
  },
  async timeKeyDerivation(password) {
    const envelope = spaceEnvelope(SPACE_ID);
    if (!isPasswordSpaceEnvelope(envelope)) throw new Error('the active space has no password envelope');
    const started = performance.now();
    if (!(await unlockWithPassword(envelope, password))) throw new Error('wrong password');
    return performance.now() - started;
  },
  async decodeStoredRoot() {
    const started = performance.now();
    const db = await openWith(ROOT_DB, ROOT_STORES);
    const transaction = db.transaction('updates', 'readonly');
    const request = transaction.objectStore('updates').getAll();
    await complete(transaction);
    db.close();
    const read = performance.now();
    const key = spaceKey(SPACE_ID);
    const records = request.result as Uint8Array[];
    const updates = key ? await Promise.all(records.map((record) => decryptPayload(key, record))) : records;
    if (updates.some((update) => update === null)) throw new Error('a root record did not open with the space key');
    const decrypted = performance.now();
    const doc = new Y.Doc();
    doc.transact(() => {
      for (const update of updates) Y.applyUpdate(doc, update!);
    });
    const decoded = performance.now();
    const notes = doc.getMap('notes').size;
    doc.destroy();
    return { readMs: read - started, decryptMs: decrypted - read, decodeMs: decoded - decrypted, notes };
  },
  async openStoredIndex() {
    const started = performance.now();
    const [, values] = await readStoredTexts();
    await closeSearchIndex();
    const read = performance.now();
    // Web Crypto and the text decoder alone, without the index's own bookkeeping: the least that
    // opening a locked index costs.
    const key = spaceKey(SPACE_ID);
    const plain = key ? await Promise.all(values.map((value) => decryptPayload(key, value as Uint8Array))) : [];
    if (plain.some((bytes) => bytes === null)) throw new Error('an index entry did not open with the space key');
    const decrypted = performance.now();
    const decoder = new TextDecoder();
    let characters = 0;
    for (const bytes of plain) characters += decoder.decode(bytes!).length;
    return { readMs: read - started, decryptMs: decrypted - read, decodeMs: performance.now() - decrypted, characters };
  },
};

export interface StartMarks {
  /** When the notes list first showed rows (page clock). */
  firstRow?: number;
  /** When the first task after that ran: the page answers input again. */
  interactive?: number;
  /** When each step of the start ended (page clock), by the names the start-up marks them with. */
  steps?: Record<string, number>;
}

/**
 * Notes the start's milestones in `window.__startMarks`, for benchmarks that cannot inject a script
 * before the page loads (the real shell). Installed with the test hook, long before any row shows.
 */
export function watchListStart(): void {
  const marks: StartMarks = {};
  (window as unknown as { __startMarks: StartMarks }).__startMarks = marks;
  const watch = new MutationObserver(() => {
    if (!document.querySelector('.notes-scroll .note-row')) return;
    marks.firstRow = performance.now();
    watch.disconnect();
    setTimeout(() => {
      marks.steps = Object.fromEntries(
        performance
          .getEntriesByType('mark')
          .filter((mark) => mark.name.startsWith('zeku:start:'))
          .map((mark) => [mark.name.slice('zeku:start:'.length), mark.startTime]),
      );
      marks.interactive = performance.now();
    }, 0);
  });
  watch.observe(document, { childList: true, subtree: true });
}
