// The plain store's own writer: its log in the library's layout, compacted after a quiet second once
// it is long, and a compaction that does not commit failing the store with the whole log kept.
import { afterEach, beforeEach, expect, test } from 'vitest';
import * as Y from 'yjs';
import { PREFERRED_TRIM_SIZE } from 'y-indexeddb';
import { PlainPersistence } from './plainPersistence';
import { installFreshIndexedDB, refuseCommits } from './testing/indexedDB';

const DB = 'zeku:note:01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
const stores: PlainPersistence[] = [];
let restore = () => undefined as void;

beforeEach(() => {
  installFreshIndexedDB();
});

afterEach(async () => {
  restore();
  await Promise.all(stores.splice(0).map((store) => store.destroy()));
});

async function open(): Promise<{ store: PlainPersistence; text: Y.Text; failures: Error[] }> {
  const doc = new Y.Doc({ gc: false });
  const failures: Error[] = [];
  const store = new PlainPersistence(DB, doc, (error) => failures.push(error));
  stores.push(store);
  await new Promise<void>((resolve) => store.once('synced', resolve));
  return { store, text: doc.getText('md'), failures };
}

/** How many records the log holds, counted behind the store's back. */
async function logLength(): Promise<number> {
  const db = await new Promise<IDBDatabase>((resolve) => {
    const request = indexedDB.open(DB);
    request.onsuccess = () => resolve(request.result);
  });
  const count = await new Promise<number>((resolve) => {
    const request = db.transaction('updates', 'readonly').objectStore('updates').count();
    request.onsuccess = () => resolve(request.result);
  });
  db.close();
  return count;
}

async function typeMany(store: PlainPersistence, text: Y.Text, count: number): Promise<string> {
  for (let i = 0; i < count; i++) text.insert(text.length, String(i % 10));
  await store.barrier();
  return text.toString();
}

const quiet = () => new Promise((resolve) => setTimeout(resolve, 1_300));

test(`a log of ${PREFERRED_TRIM_SIZE} updates becomes one full-state record after a quiet second, and reopens intact`, async () => {
  const { store, text, failures } = await open();
  const typed = await typeMany(store, text, PREFERRED_TRIM_SIZE);
  expect(await logLength()).toBeGreaterThanOrEqual(PREFERRED_TRIM_SIZE);
  await quiet();
  await store.barrier();
  expect(await logLength()).toBe(1);
  await store.destroy();
  const again = await open();
  expect(again.text.toString()).toBe(typed);
  expect(failures).toEqual([]);
});

test('a compaction that does not commit fails the store once and leaves the whole log, which reopens intact', async () => {
  const { store, text, failures } = await open();
  const typed = await typeMany(store, text, PREFERRED_TRIM_SIZE);
  const before = await logLength();
  // The compaction's snapshot is accepted by its request and refused at commit, as on a full disk.
  restore = refuseCommits('add', () => true);
  await quiet();
  await expect(store.barrier()).rejects.toMatchObject({ name: 'QuotaExceededError' });
  restore();
  expect(failures.map((error) => error.name)).toEqual(['QuotaExceededError']);
  expect(await logLength()).toBe(before);
  await store.destroy();
  const again = await open();
  expect(again.text.toString()).toBe(typed);
});

test('the load is not encoded again for the writer, yet a change an observer makes in answer to it is written', async () => {
  const first = await open();
  first.text.insert(0, 'stored');
  await first.store.barrier();
  await first.store.destroy();

  // A plain reopen: nobody listens for updates while the library applies the log.
  const quietDoc = new Y.Doc({ gc: false });
  const listened: boolean[] = [];
  quietDoc.on('afterTransaction', (transaction: Y.Transaction) => {
    if (transaction.origin !== null) listened.push(quietDoc._observers.has('update'));
  });
  const quietStore = new PlainPersistence(DB, quietDoc);
  await new Promise<void>((resolve) => quietStore.once('synced', resolve));
  expect([quietDoc.getText('md').toString(), listened]).toEqual(['stored', [false]]);
  quietDoc.getText('md').insert(6, '!');
  expect(quietDoc._observers.has('update')).toBe(true);
  quietDoc.getText('md').delete(6, 1);
  await quietStore.destroy();

  const doc = new Y.Doc({ gc: false });
  // An answer to the load in a transaction of its own, as the task graph repair makes one.
  doc.getText('md').observe((_, transaction) => {
    if (transaction.origin !== null && doc.getText('md').toString() === 'stored') doc.transact(() => doc.getText('md').insert(6, ' and answered'));
  });
  const store = new PlainPersistence(DB, doc);
  stores.push(store);
  await new Promise<void>((resolve) => store.once('synced', resolve));
  await store.barrier();
  expect(doc.getText('md').toString()).toBe('stored and answered');
  await store.destroy();
  const again = await open();
  expect(again.text.toString()).toBe('stored and answered');
});
