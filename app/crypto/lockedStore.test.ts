// The application store in a locked space: which store each document gets, the locked-space
// refusal, the barrier, and a failure reaching the storage-health state.
import { expect, test, vi } from 'vitest';
import * as Y from 'yjs';
import { sealSpace } from '../../core/crypto';
import { useAppProcess } from '../testing/appProcess';
import { databaseNames } from '../testing/indexedDB';

// Every seal and unlock derives keys for about a second on a loaded machine.
vi.setConfig({ testTimeout: 30_000 });

const LOCKED = 'The space is locked: storage cannot be opened without a key.';
const PASSWORD = 'a long enough password';

const app = useAppProcess();

/** A new process over the same databases and localStorage; opened keys die with the old one. */
async function start(key?: CryptoKey) {
  const { store } = await app.load();
  const spaceKeys = await import('./spaceKeys');
  if (key) spaceKeys.rememberKey('default', key);
  return { store, health: await import('../storageHealth'), spaceKeys };
}

/** Every stored value of every database, as bytes, to look for plaintext. */
async function everythingOnDisk(): Promise<Buffer> {
  const chunks: Buffer[] = [];
  for (const name of await databaseNames()) {
    const db = await new Promise<IDBDatabase>((resolve) => {
      const request = indexedDB.open(name);
      request.onsuccess = () => resolve(request.result);
    });
    for (const storeName of db.objectStoreNames) {
      const values = await new Promise<unknown[]>((resolve) => {
        const request = db.transaction(storeName, 'readonly').objectStore(storeName).getAll();
        request.onsuccess = () => resolve(request.result);
      });
      for (const value of values) chunks.push(value instanceof Uint8Array ? Buffer.from(value) : Buffer.from(JSON.stringify(value)));
    }
    db.close();
  }
  return Buffer.concat(chunks);
}

test('a locked space without its key refuses to open its documents and never creates a plain database', async () => {
  const { envelope } = await sealSpace(PASSWORD);
  localStorage.setItem('zeku:spaceKeys', JSON.stringify({ default: envelope }));
  const { store } = await start();
  await expect(store.initRootPersistence()).rejects.toThrow(LOCKED);
  expect(() => store.openNoteBody('01HZY3K8J2Q4V5W6X7Y8Z9A0BC')).toThrow(LOCKED);
  await expect(store.withNoteBody('01HZY3K8J2Q4V5W6X7Y8Z9A0BC', (text) => text.toString())).rejects.toThrow(LOCKED);
  await expect(store.rootPersistenceBarrier()).rejects.toThrow('Storage did not open');
  expect(await databaseNames()).toEqual([]);
});

test('with the key in memory every document is encrypted, survives a restart, and its barrier holds', async () => {
  const sealed = await sealSpace(PASSWORD);
  localStorage.setItem('zeku:spaceKeys', JSON.stringify({ default: sealed.envelope }));
  let { store } = await start(sealed.masterKey);
  await store.initRootPersistence();
  const note = store.workspace.createNote({ title: 'Diary entry' });
  const body = store.openNoteBody(note.id);
  await body.loaded;
  store.workspace.transact(() => body.text.insert(0, 'dear diary, the vault code is 4711'));
  await body.durable();
  await store.rootPersistenceBarrier();
  await store.closeNoteBody(note.id);

  expect(await databaseNames()).toEqual(['zeku:default', `zeku:note:${note.id}`]);
  const disk = await everythingOnDisk();
  expect(disk.length).toBeGreaterThan(0);
  for (const word of ['Diary', 'diary', '4711']) expect(disk.includes(word)).toBe(false);

  ({ store } = await start(sealed.masterKey));
  await store.initRootPersistence();
  expect(store.workspace.getNote(note.id)?.title).toBe('Diary entry');
  expect(await store.withNoteBody(note.id, (text) => text.toString())).toBe('dear diary, the vault code is 4711');
});

test('a write failure in a body is reported with its note scope, and a record under another key stops the next start', async () => {
  const sealed = await sealSpace(PASSWORD);
  localStorage.setItem('zeku:spaceKeys', JSON.stringify({ default: sealed.envelope }));
  let { store, health } = await start(sealed.masterKey);
  await store.initRootPersistence();
  const note = store.workspace.createNote({ title: 'One' });
  await store.rootPersistenceBarrier();
  const body = store.openNoteBody(note.id);
  await body.loaded;
  body.text.insert(0, 'text');
  await body.durable();

  // Another window upgrades the body's database: the open body fails, the failure names the note.
  await new Promise<void>((resolve) => {
    const request = indexedDB.open(`zeku:note:${note.id}`, 2);
    request.onsuccess = () => (request.result.close(), resolve());
  });
  body.text.insert(0, 'more ');
  await expect(body.durable()).rejects.toThrow('Local storage was changed in another Zeku window.');
  expect(health.storageFailure()).toEqual({ scope: { kind: 'note', noteId: note.id }, message: 'Local storage was changed in another Zeku window.' });

  // A record under another key in the root log: the next start refuses to load the space.
  const foreign = await sealSpace(PASSWORD);
  const stray = new Y.Doc();
  stray.getMap('meta').set('x', 1);
  const { encryptPayload } = await import('../../core/crypto');
  const record = await encryptPayload(foreign.masterKey, Y.encodeStateAsUpdate(stray));
  await store.closeAllPersistence();
  await new Promise<void>((resolve) => {
    const request = indexedDB.open('zeku:default');
    request.onsuccess = () => {
      const transaction = request.result.transaction('updates', 'readwrite');
      transaction.objectStore('updates').add(record);
      transaction.oncomplete = () => (request.result.close(), resolve());
    };
  });
  ({ store, health } = await start(sealed.masterKey));
  await expect(store.initRootPersistence()).rejects.toThrow('Part of the encrypted data is damaged or was written with another key.');
  expect(store.workspace.getNote(note.id)).toBeUndefined();
  expect(health.storageFailure()?.scope).toEqual({ kind: 'root' });
});

test('a space whose envelope was lost is not opened by the plain store over its ciphertext', async () => {
  const sealed = await sealSpace(PASSWORD);
  localStorage.setItem('zeku:spaceKeys', JSON.stringify({ default: sealed.envelope }));
  let { store } = await start(sealed.masterKey);
  await store.initRootPersistence();
  store.workspace.createNote({ title: 'Kept under the key' });
  await store.rootPersistenceBarrier();

  // Local storage lost the register (written late, then a crash) and no copy put it back.
  localStorage.removeItem('zeku:spaceKeys');
  ({ store } = await start());
  await expect(store.initRootPersistence()).rejects.toThrow(LOCKED);
  expect(await databaseNames()).toEqual(['zeku:default']);

  // A plain space that never had an envelope still opens.
  await store.closeAllPersistence();
  indexedDB.deleteDatabase('zeku:default');
  ({ store } = await start());
  await store.initRootPersistence();
  expect(store.workspace.listNotes()).toEqual([]);
});
