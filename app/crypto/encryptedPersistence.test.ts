// The encrypted store over fake-indexeddb with real Web Crypto. Records on disk are read back
// directly and decrypted with node:crypto from the known key bytes, so the layout is checked by an
// implementation independent of the store. Faults are injected into the database itself.
import { createDecipheriv, randomBytes } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { encryptPayload } from '../../core/crypto';
import { refuseCommits } from '../testing/indexedDB';
import { installFreshStorage } from '../testing/freshStorage';
import { COMPACT_EVERY, EncryptedPersistence } from './encryptedPersistence';

const DB = 'zeku:note:01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
const DAMAGE = 'Part of the encrypted data is damaged or was written with another key.';
const UNKNOWN = 'Encrypted storage holds a record of an unknown format.';

interface Opened {
  store: EncryptedPersistence;
  doc: Y.Doc;
  failures: Error[];
}

const stores: EncryptedPersistence[] = [];

function open(key: CryptoKey, compactEvery?: number, name = DB): Opened {
  const doc = new Y.Doc({ gc: false });
  const failures: Error[] = [];
  const store = new EncryptedPersistence(name, doc, key, compactEvery, (error) => failures.push(error));
  stores.push(store);
  return { store, doc, failures };
}

async function keyFrom(bytes: Uint8Array): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', bytes as Uint8Array<ArrayBuffer>, 'AES-GCM', false, ['encrypt', 'decrypt']);
}

function openRaw(name = DB): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** Every record on disk, in key order, read behind the store's back. */
async function records(name = DB): Promise<{ key: number; value: unknown }[]> {
  const db = await openRaw(name);
  try {
    const transaction = db.transaction('updates', 'readonly');
    const store = transaction.objectStore('updates');
    const [keys, values] = await Promise.all(
      [store.getAllKeys(), store.getAll()].map(
        (request) => new Promise<unknown[]>((resolve, reject) => ((request.onsuccess = () => resolve(request.result as unknown[])), (request.onerror = () => reject(request.error)))),
      ),
    );
    return keys!.map((key, i) => ({ key: key as number, value: values![i] }));
  } finally {
    db.close();
  }
}

async function rawWrite(change: (store: IDBObjectStore) => void, name = DB): Promise<void> {
  const db = await openRaw(name);
  await new Promise<void>((resolve, reject) => {
    const transaction = db.transaction('updates', 'readwrite');
    change(transaction.objectStore('updates'));
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error);
  });
  db.close();
}

function nodeDecrypt(keyBytes: Uint8Array, payload: Uint8Array): Buffer {
  const decipher = createDecipheriv('aes-256-gcm', keyBytes, payload.subarray(0, 12));
  decipher.setAuthTag(payload.subarray(payload.length - 16));
  return Buffer.concat([decipher.update(payload.subarray(12, payload.length - 16)), decipher.final()]);
}

function type(doc: Y.Doc, text: string): void {
  for (const char of text) doc.getText('md').insert(doc.getText('md').length, char);
}

/** Applies the plaintexts to a fresh document: what someone with the key would read. */
function readUpdates(updates: Uint8Array[]): string {
  const doc = new Y.Doc();
  for (const update of updates) Y.applyUpdate(doc, update);
  return doc.getText('md').toString();
}

let keyBytes: Buffer;
let key: CryptoKey;

beforeEach(async () => {
  installFreshStorage();
  keyBytes = randomBytes(32);
  key = await keyFrom(keyBytes);
});

afterEach(async () => {
  await Promise.all(stores.splice(0).map((store) => store.destroy()));
});

describe('writing and loading', () => {
  test('each edit is one record of nonce ‖ ciphertext ‖ tag holding the Yjs update, and a restart reads them back', async () => {
    const { store, doc } = open(key);
    const updates: Uint8Array[] = [];
    doc.on('update', (update: Uint8Array, origin: unknown) => origin !== store && updates.push(update));
    await store.ready;
    type(doc, 'secret plan');
    await store.whenIdle();

    const onDisk = await records();
    expect(onDisk.map((record) => record.key)).toEqual(updates.map((_, i) => i + 1));
    for (const [i, record] of onDisk.entries()) {
      const bytes = record.value as Uint8Array;
      expect(bytes).toBeInstanceOf(Uint8Array);
      expect(bytes.length).toBe(updates[i]!.length + 28);
      expect(new Uint8Array(nodeDecrypt(keyBytes, bytes))).toEqual(updates[i]);
      expect(Buffer.from(bytes).includes('secret')).toBe(false);
    }
    await store.destroy();

    const again = open(key);
    await again.store.ready;
    expect(again.store.synced).toBe(true);
    expect(again.store.failure).toBeNull();
    expect(again.doc.getText('md').toString()).toBe('secret plan');
    let called = 0;
    again.store.once('synced', () => (called += 1));
    expect(called).toBe(1);
  });

  test('closing right after typing keeps the last change: destroy waits for queued writes', async () => {
    const { store, doc } = open(key);
    await store.ready;
    type(doc, 'last words');
    await store.destroy();
    const again = open(key);
    await again.store.ready;
    expect(again.doc.getText('md').toString()).toBe('last words');
  });

  test('an edit made while the log is still being read is written after it, and whenIdle covers it', async () => {
    const first = open(key);
    await first.store.ready;
    type(first.doc, 'old');
    await first.store.destroy();

    const { store, doc } = open(key);
    doc.getMap('meta').set('during', 'the load');
    expect(store.synced).toBe(false);
    await store.whenIdle();
    expect(doc.getText('md').toString()).toBe('old');
    expect((await records()).length).toBe(4);
    const again = open(key);
    await again.store.ready;
    expect(again.doc.getText('md').toString()).toBe('old');
    expect(again.doc.getMap('meta').get('during')).toBe('the load');
  });
  test('the load is not encoded again for the writer, yet a change an observer makes in answer to it is written', async () => {
    const first = open(key);
    await first.store.ready;
    type(first.doc, 'stored');
    await first.store.destroy();

    // A plain reopen: nobody listens for updates while the store applies the log.
    const quiet = open(key);
    const listened: boolean[] = [];
    quiet.doc.on('afterTransaction', (transaction: Y.Transaction) => {
      if (transaction.origin === quiet.store) listened.push(quiet.doc._observers.has('update'));
    });
    await quiet.store.ready;
    expect([quiet.doc.getText('md').toString(), listened]).toEqual(['stored', [false]]);
    expect(quiet.doc._observers.has('update')).toBe(true);
    await quiet.store.destroy();

    const doc = new Y.Doc({ gc: false });
    // An answer to the load in a transaction of its own, as the task graph repair makes one.
    let answering: EncryptedPersistence | null = null;
    doc.getText('md').observe((_, transaction) => {
      if (transaction.origin === answering && doc.getText('md').toString() === 'stored') doc.transact(() => doc.getText('md').insert(6, ' and answered'));
    });
    const store = new EncryptedPersistence(DB, doc, key);
    answering = store;
    stores.push(store);
    await store.ready;
    await store.whenIdle();
    await store.destroy();
    const again = open(key);
    await again.store.ready;
    expect(again.doc.getText('md').toString()).toBe('stored and answered');
  });
});

describe('a log that does not verify', () => {
  const flip = (bytes: Uint8Array) => bytes.map((byte, i) => (i === 20 ? byte ^ 1 : byte));
  test.each([
    ['one record with a flipped bit', async (value: Uint8Array) => flip(value), DAMAGE],
    ['one record written under another key', async () => encryptPayload(await keyFrom(randomBytes(32)), Y.encodeStateAsUpdate(new Y.Doc())), DAMAGE],
    ['one record cut short', async (value: Uint8Array) => value.subarray(0, 20), DAMAGE],
    ['one record that is not a byte array', async () => 'plain text', UNKNOWN],
  ])('%s: the whole document refuses to open, nothing applied, nothing written beside it', async (_, damage, message) => {
    const writer = open(key);
    await writer.store.ready;
    type(writer.doc, 'abcdef');
    await writer.store.destroy();
    const before = await records();
    const victim = before[3]!;
    const replacement = await damage(victim.value as Uint8Array);
    await rawWrite((store) => store.put(replacement, victim.key));
    const onDiskBefore = await records();

    const { store, doc, failures } = open(key);
    // Arrives while the log is being checked: it must not be written beside a damaged log.
    doc.getText('md').insert(0, 'typed during the load');
    const outcome = await store.ready.then(
      () => 'opened',
      (error: Error) => error.message,
    );
    expect(outcome).toBe(message);
    expect(store.failure?.message).toBe(message);
    expect(store.synced).toBe(false);
    expect(failures.map((error) => error.message)).toEqual([message]);
    expect(doc.getText('md').toString()).toBe('typed during the load');
    await expect(store.whenIdle()).rejects.toThrow(message);
    doc.getText('md').insert(0, 'more ');
    await expect(store.whenIdle()).rejects.toThrow(message);
    expect(await records()).toEqual(onDiskBefore);
    let called = false;
    store.once('synced', () => (called = true));
    expect(called).toBe(true);
  });
});

describe('a write that does not commit', () => {
  let restore = () => undefined as void;

  /**
   * From the next add on (after `spare` more that still fit), the request succeeds and the commit
   * fails for quota, as a full disk does.
   */
  function fillTheDisk(spare = 0): void {
    restore = refuseCommits('add', (nth) => nth > spare);
  }

  test('a compaction whose transaction does not commit leaves the whole old log, and it opens intact', async () => {
    const { store, doc, failures } = open(key, 5);
    await store.ready;
    type(doc, 'abcd');
    await store.whenIdle();
    // The fifth append commits; the snapshot and the deletion that follow it in one transaction do not.
    fillTheDisk(1);
    type(doc, 'e');
    await expect(store.whenIdle()).rejects.toMatchObject({ name: 'QuotaExceededError' });
    restore();
    expect(failures).toHaveLength(1);
    const onDisk = await records();
    expect(onDisk.map((record) => record.key)).toEqual([1, 2, 3, 4, 5]);
    const again = open(key);
    await again.store.ready;
    expect(again.doc.getText('md').toString()).toBe('abcde');
  });

  afterEach(() => restore());

  test('fails the store closed with the storage error, reported once; no later edit is reported saved', async () => {
    const { store, doc, failures } = open(key);
    await store.ready;
    type(doc, 'ok');
    await store.whenIdle();
    const kept = await records();

    fillTheDisk();
    doc.getText('md').insert(2, '!');
    const outcome = await store.whenIdle().then(
      () => 'saved',
      (error: Error) => error.name,
    );
    expect(outcome).toBe('QuotaExceededError');
    expect(store.failure?.name).toBe('QuotaExceededError');
    restore();

    for (const text of ['a', 'b', 'c']) {
      doc.getText('md').insert(0, text);
      await expect(store.whenIdle()).rejects.toBe(store.failure);
    }
    expect(failures).toHaveLength(1);
    expect(failures[0]).toBe(store.failure);
    expect(await records()).toEqual(kept);
    await store.destroy();
    const again = open(key);
    await again.store.ready;
    expect(again.doc.getText('md').toString()).toBe('ok');
  });
});

describe('compaction', () => {
  test(`COMPACT_EVERY is ${COMPACT_EVERY}; after exactly that many appends the log is one snapshot`, async () => {
    expect(COMPACT_EVERY).toBe(300);
    const { store, doc } = open(key);
    await store.ready;
    for (let i = 0; i < COMPACT_EVERY; i++) doc.getText('md').insert(i, String(i % 10));
    await store.whenIdle();
    const onDisk = await records();
    expect(onDisk).toHaveLength(1);
    expect(onDisk[0]!.key).toBe(COMPACT_EVERY + 1);
    const text = doc.getText('md').toString();
    expect(readUpdates([nodeDecrypt(keyBytes, onDisk[0]!.value as Uint8Array)])).toBe(text);
    await store.destroy();
    const again = open(key);
    await again.store.ready;
    expect(again.doc.getText('md').toString()).toBe(text);
  });

  test("another window's records survive: those read are folded into the snapshot, later ones stay after it", async () => {
    const a = open(key, 10);
    const b = open(key, 1_000_000);
    await Promise.all([a.store.ready, b.store.ready]);
    a.doc.getText('md').insert(0, 'A');
    await a.store.whenIdle();
    type(b.doc, 'xyz');
    await b.store.whenIdle();
    // A's next appends reach the threshold while B keeps appending in between.
    for (let i = 0; i < 9; i++) {
      a.doc.getText('a').insert(0, String(i));
      b.doc.getText('b').insert(0, String(i));
    }
    await Promise.all([a.store.whenIdle(), b.store.whenIdle()]);
    const onDisk = await records();
    expect(onDisk.length).toBeLessThan(20);
    const plain = onDisk.map((record) => new Uint8Array(nodeDecrypt(keyBytes, record.value as Uint8Array)));
    const merged = new Y.Doc();
    for (const update of plain) Y.applyUpdate(merged, update);
    expect(merged.getText('a').toString()).toBe(a.doc.getText('a').toString());
    expect(merged.getText('b').toString()).toBe(b.doc.getText('b').toString());
    expect([...merged.getText('md').toString()].sort().join('')).toBe('Axyz');
  });

  test('a record that is not ours stops the compaction and leaves every record in place; appending goes on', async () => {
    const { store, doc, failures } = open(key, 5);
    await store.ready;
    type(doc, 'ab');
    await store.whenIdle();
    const foreign = await encryptPayload(await keyFrom(randomBytes(32)), new Uint8Array([0]));
    await rawWrite((s) => {
      s.add('not bytes');
      s.add(foreign);
    });
    type(doc, 'cdef');
    await store.whenIdle();
    expect(store.failure).toBeNull();
    expect(failures).toEqual([]);
    const onDisk = await records();
    expect(onDisk).toHaveLength(8);
    expect(onDisk.filter((record) => record.value === 'not bytes')).toHaveLength(1);
  });
});

test('another window upgrading the database closes the store with its message', async () => {
  const { store, doc, failures } = open(key);
  await store.ready;
  type(doc, 'x');
  await store.whenIdle();
  const upgraded = await new Promise<string>((resolve) => {
    const request = indexedDB.open(DB, 2);
    request.onsuccess = () => (request.result.close(), resolve('upgraded'));
    request.onblocked = () => resolve('blocked');
  });
  expect(upgraded).toBe('upgraded');
  expect(failures.map((error) => error.message)).toEqual(['Local storage was changed in another Zeku window.']);
  doc.getText('md').insert(0, 'y');
  await expect(store.whenIdle()).rejects.toThrow('Local storage was changed in another Zeku window.');
});
