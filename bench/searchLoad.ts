// Loading the note text index at start-up, plain and sealed under a space key, from IndexedDB
// (fake-indexeddb in Node: slower than a browser's, so the figures are upper bounds).
import { performance } from 'node:perf_hooks';
import { installFreshIndexedDB } from '../app/testing/indexedDB';
import { installLocalStorage } from '../app/testing/localStorage';
import { encryptPayload } from '../core/crypto';
import { recordMap } from '../core/records';
import type { NoteMeta } from '../core/model';
import { generateTextFixture } from './fixtures/textFixture';

const SIZES = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [1_000, 10_000, 50_000];

function putAll(name: string, entries: [string, unknown][]): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => request.result.createObjectStore('text');
    request.onsuccess = () => {
      const db = request.result;
      const tx = db.transaction('text', 'readwrite');
      for (const [key, value] of entries) tx.objectStore('text').put(value, key);
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
    request.onerror = () => reject(request.error);
  });
}

async function run(size: number, sealed: boolean): Promise<number> {
  installFreshIndexedDB();
  installLocalStorage();
  const { docs } = generateTextFixture(size);
  const query = `?bench=${size}-${sealed}`;
  const store = (await import(`../app/store${query}`)) as typeof import('../app/store');
  const keys = (await import('../app/crypto/spaceKeys')) as typeof import('../app/crypto/spaceKeys');
  const index = (await import(`../app/search${query}`)) as typeof import('../app/search');
  let key: CryptoKey | null = null;
  if (sealed) {
    key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    keys.rememberKey(store.SPACE_ID, key);
  }
  store.workspace.transact(() => {
    for (const doc of docs) {
      const note: NoteMeta = { id: doc.id, title: doc.title, tags: [...doc.tags], created: '2024-01-01T00:00:00.000Z', updated: '2024-01-01T00:00:00.000Z' };
      store.workspace.notes.set(doc.id, recordMap(note));
    }
  });
  const entries: [string, unknown][] = [];
  for (const doc of docs) entries.push([doc.id, key ? await encryptPayload(key, new TextEncoder().encode(doc.text)) : doc.text]);
  await putAll(store.SEARCH_DB, entries);
  const started = performance.now();
  await index.loadSearchIndex();
  const elapsed = performance.now() - started;
  const sample = docs[Math.floor(docs.length / 2)]!;
  if (index.indexedText(sample.id) !== sample.text) throw new Error('loaded text differs');
  await index.closeSearchIndex();
  return elapsed;
}

for (const size of SIZES) {
  const plain = await run(size, false);
  const sealed = await run(size, true);
  console.log(`${size.toLocaleString('en').padStart(7)} notes: load plain ${plain.toFixed(0)} ms, sealed ${sealed.toFixed(0)} ms`);
}
process.exit(0);
