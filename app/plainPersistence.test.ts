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

async function open(doc = new Y.Doc({ gc: false }), name = DB): Promise<{ store: PlainPersistence; text: Y.Text; failures: Error[] }> {
  const failures: Error[] = [];
  const store = new PlainPersistence(name, doc, (error) => failures.push(error));
  stores.push(store);
  await new Promise<void>((resolve) => store.once('synced', resolve));
  return { store, text: doc.getText('md'), failures };
}

/** The log's records, read behind the store's back. */
async function logRecords(name = DB): Promise<Uint8Array[]> {
  const db = await new Promise<IDBDatabase>((resolve) => {
    const request = indexedDB.open(name);
    request.onsuccess = () => resolve(request.result);
  });
  const records = await new Promise<Uint8Array[]>((resolve) => {
    const request = db.transaction('updates', 'readonly').objectStore('updates').getAll();
    request.onsuccess = () => resolve(request.result as Uint8Array[]);
  });
  db.close();
  return records;
}

async function logLength(): Promise<number> {
  return (await logRecords()).length;
}

const logBytes = async (name = DB) => (await logRecords(name)).reduce((sum, record) => sum + record.byteLength, 0);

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

test('a body opened again unchanged is not written again, while one changed meanwhile is, deletions included', async () => {
  const doc = new Y.Doc({ gc: false });
  const first = await open(doc);
  first.text.insert(0, 'x'.repeat(100_000));
  await first.store.barrier();
  await first.store.destroy();
  const once = await logBytes();
  for (let i = 0; i < 3; i++) await (await open(doc)).store.destroy();
  // Each opening used to add the whole state to the log once more.
  expect(await logBytes()).toBeLessThan(once + 1_000);

  // Changed while no store was attached: the next opening stores what the disk lacks.
  doc.getText('md').delete(0, 99_990);
  const again = await open(doc);
  await again.store.barrier();
  await again.store.destroy();
  const fresh = await open();
  expect(fresh.text.toString()).toBe('x'.repeat(10));

  // Changed while its store was still closing: past the writer, so the next opening stores it.
  const closing = await open(doc);
  const closed = closing.store.destroy();
  doc.getText('md').insert(0, 'late ');
  await closed;
  await (await open(doc)).store.destroy();
  expect((await open()).text.toString()).toBe(`late ${'x'.repeat(10)}`);

  // The same document under another name has nothing there yet.
  await (await open(doc, `${DB}-copy`)).store.destroy();
  expect((await open(new Y.Doc(), `${DB}-copy`)).text.toString()).toBe(`late ${'x'.repeat(10)}`);
});
