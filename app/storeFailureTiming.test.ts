// Failure timing in both kinds of document store and in the application store above them: a
// failure that arrives while loading, one in the middle of a queue of writes, a lease that ends
// after its body was replaced, a body closed before it loaded. Faults go into the database itself.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { EncryptedPersistence } from './crypto/encryptedPersistence';
import { PlainPersistence } from './plainPersistence';
import { useAppProcess } from './testing/appProcess';
import { deferred, deleteFromElsewhere, refuseCommits, upgradeFromElsewhere } from './testing/indexedDB';
import { installFreshStorage } from './testing/freshStorage';

const DB = 'zeku:note:01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
const CHANGED = 'Local storage was changed in another Zeku window.';

type Kind = 'plain' | 'encrypted';
const KINDS: Kind[] = ['plain', 'encrypted'];

function newKey(): Promise<CryptoKey> {
  return crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}

interface OpenStore {
  store: PlainPersistence | EncryptedPersistence;
  doc: Y.Doc;
  failures: Error[];
  /** Ends when the load ended, with the store's failure if it has one. */
  loadEnded: Promise<void>;
  barrier(): Promise<void>;
}

let restore = () => undefined as void;

afterEach(() => restore());

describe('the document stores', () => {
  const stores: OpenStore['store'][] = [];
  let key: CryptoKey;

  beforeEach(async () => {
    installFreshStorage();
    key = await newKey();
  });

  afterEach(async () => {
    await Promise.all(stores.splice(0).map((store) => store.destroy()));
  });

  function open(kind: Kind): OpenStore {
    const doc = new Y.Doc({ gc: false });
    const failures: Error[] = [];
    const onFailure = (error: Error) => failures.push(error);
    if (kind === 'plain') {
      const store = new PlainPersistence(DB, doc, onFailure);
      stores.push(store);
      const loadEnded = new Promise<void>((resolve, reject) => store.once('synced', () => (store.failure ? reject(store.failure) : resolve())));
      return { store, doc, failures, loadEnded, barrier: () => store.barrier() };
    }
    const store = new EncryptedPersistence(DB, doc, key, undefined, onFailure);
    stores.push(store);
    return { store, doc, failures, loadEnded: store.ready, barrier: () => store.whenIdle() };
  }

  async function storedText(kind: Kind): Promise<string> {
    const again = open(kind);
    await again.loadEnded;
    return again.doc.getText('md').toString();
  }

  test.each(KINDS)('%s: a failure that arrives while it loads fails the load, is reported once, and nothing is saved after it', async (kind) => {
    const first = open(kind);
    await first.loadEnded;
    first.doc.getText('md').insert(0, 'kept');
    await first.barrier();
    await first.store.destroy();

    // Another window upgrades the database while the store is still opening it.
    const { store, failures, loadEnded, barrier } = open(kind);
    const upgrade = upgradeFromElsewhere(DB, 5);
    await expect(loadEnded).rejects.toThrow(CHANGED);
    expect(store.synced).toBe(false);
    expect(await upgrade).toBe('upgraded');
    // Let every late step of the load run out.
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(failures.map((error) => error.message)).toEqual([CHANGED]);
    await expect(barrier()).rejects.toThrow(CHANGED);
  });

  test.each(KINDS)('%s: when the third of five queued writes fails, the fourth and fifth never reach the disk and none is reported saved', async (kind) => {
    const { doc, failures, loadEnded, barrier } = open(kind);
    await loadEnded;
    restore = refuseCommits('add', (nth) => nth === 3);
    const text = doc.getText('md');
    const barriers: Promise<void>[] = [];
    for (const char of 'abcde') {
      text.insert(text.length, char);
      const reported = barrier();
      reported.catch(() => undefined);
      barriers.push(reported);
      // Writes are queued, not awaited: a tick lets some of them start meanwhile.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    const outcomes = await Promise.allSettled(barriers);
    const saved = outcomes.findIndex((outcome) => outcome.status === 'rejected');
    // Saved edits are a prefix of at most two; every later one is refused with the disk's error.
    expect(saved).toBeGreaterThanOrEqual(0);
    expect(saved).toBeLessThanOrEqual(2);
    for (const outcome of outcomes.slice(saved)) expect(outcome).toMatchObject({ status: 'rejected', reason: { name: 'QuotaExceededError' } });
    expect(failures.map((error) => error.name)).toEqual(['QuotaExceededError']);
    restore();
    expect(await storedText(kind)).toBe('abcde'.slice(0, saved));
  });
});

describe('the application store', () => {
  const app = useAppProcess();

  /** A new process over the same databases; in the encrypted kind the space key is in memory. */
  async function start(key: CryptoKey | null) {
    const { store, index } = await app.load();
    if (key) (await import('./crypto/spaceKeys')).rememberKey('default', key);
    await store.initRootPersistence();
    return { store, index, health: await import('./storageHealth') };
  }

  async function noteWithText(key: CryptoKey | null, text: string): Promise<string> {
    const { store } = await start(key);
    const note = store.workspace.createNote({ title: 'Note' });
    const body = store.openNoteBody(note.id);
    await body.loaded;
    store.workspace.transact(() => body.text.insert(0, text));
    await body.durable();
    await store.rootPersistenceBarrier();
    await store.closeNoteBody(note.id);
    return note.id;
  }

  test.each(KINDS)("%s: a lease that ends on a body replaced meanwhile leaves the new holder's store open", async (kind) => {
    const key = kind === 'encrypted' ? await newKey() : null;
    const id = await noteWithText(key, 'stored');
    const { store, health } = await start(key);
    const reading = deferred();
    const readerIn = deferred();
    const lease = store.withNoteBody(id, async (text) => {
      readerIn.resolve();
      await reading.promise;
      return text.toString();
    });
    await readerIn.promise;
    // An import or a catch-up describes the note anew: Yjs makes a new body sub-document.
    store.workspace.transact(() => store.workspace.bodies.set(id, new Y.Doc({ guid: `zeku:note:${id}`, gc: false })));
    const editor = store.openNoteBody(id);
    await editor.loaded;
    reading.resolve();
    expect(await lease).toBe('stored');

    expect(store.noteBodyLoaded(id)).toBe(true);
    store.workspace.transact(() => editor.text.insert(editor.text.length, ' and edited'));
    await expect(editor.durable()).resolves.toBeUndefined();
    // Still open: a deletion from elsewhere reaches its connection.
    expect(await deleteFromElsewhere(`zeku:note:${id}`)).toBe('deleted');
    expect(health.storageFailure()).toEqual({ scope: { kind: 'note', noteId: id }, message: CHANGED });
  });

  test.each([
    ['plain', 'Storage did not open', null],
    // Closing waits for the queue, and the load is its first step: the body closes loaded.
    ['encrypted', null, 'stored text'],
  ] as const)('%s: a body closed before its load finished never resolves `loaded` over an empty text', async (kind, rejected, loadedText) => {
    const key = kind === 'encrypted' ? await newKey() : null;
    const id = await noteWithText(key, 'stored text');
    const { store } = await start(key);
    const body = store.openNoteBody(id);
    const closed = store.closeNoteBody(id);
    const outcome = await body.loaded.then(
      () => ({ text: body.text.toString() }),
      (error: Error) => ({ error: error.message }),
    );
    await closed;
    expect(outcome).toEqual(rejected ? { error: rejected } : { text: loadedText });
  });

  test.each([
    ['plain', 'Storage did not open', null],
    ['encrypted', null, 'stored text'],
  ] as const)('%s: filling the index never stores an empty text for a body closed while it loads', async (kind, rejected, indexed) => {
    const key = kind === 'encrypted' ? await newKey() : null;
    const id = await noteWithText(key, 'stored text');
    const { store, index } = await start(key);
    const filling = index.loadSearchIndex().then(
      () => null,
      (error: Error) => error.message,
    );
    // The gap filler's lease has created the body's store; it has not loaded yet.
    while (!store.noteBodyStore(id)) await new Promise((resolve) => setImmediate(resolve));
    expect(store.noteBodyStore(id)?.synced).toBe(false);
    await store.closeAllPersistence();
    expect(await filling).toBe(rejected);
    expect(index.hasIndexedText(id) ? index.indexedText(id) : null).toBe(indexed);
  });
});

describe('the plain store, when its load is refused at commit', () => {
  const app = useAppProcess();

  /** Stored once, then read back by a new process: the note's title and its body's text. */
  async function stored(): Promise<{ id: string; titles: string[]; text: string }> {
    const { store } = await app.load();
    await store.initRootPersistence();
    const [id] = store.workspace.listNotes().map((note) => note.id);
    if (!id) throw new Error('no note stored');
    const text = await store.withNoteBody(id, (body) => body.toString());
    return { id, titles: store.workspace.listNotes().map((meta) => meta.title).sort(), text };
  }

  test.each([
    ['the root', 'root'],
    ['a note body', 'note'],
  ] as const)('%s: loading fails with the disk error, the failure is reported once, and no edit reaches the disk', async (_, scope) => {
    {
      const { store } = await app.load();
      await store.initRootPersistence();
      const note = store.workspace.createNote({ title: 'Kept' });
      await store.withNoteBody(note.id, (text) => store.workspace.transact(() => text.insert(0, 'kept text')));
      await store.rootPersistenceBarrier();
    }
    const before = await stored();
    expect(before).toMatchObject({ titles: ['Kept'], text: 'kept text' });

    const { store } = await app.load();
    const health = await import('./storageHealth');
    const reports: unknown[] = [];
    health.subscribeStorageFailure((failure) => reports.push(failure));
    if (scope === 'note') await store.initRootPersistence();
    // The load's one write, the document's state before the stored updates, is refused at commit.
    restore = refuseCommits('add', (nth) => nth === 1);
    let loaded: Promise<void>;
    let edit: () => void;
    let barrier: () => Promise<void>;
    if (scope === 'root') {
      // Well inside the time-out: the refusal is an answer, not silence.
      loaded = store.initRootPersistence(5_000);
      edit = () => store.workspace.createNote({ title: 'Lost' });
      barrier = () => store.rootPersistenceBarrier();
    } else {
      const body = store.openNoteBody(before.id);
      loaded = body.loaded;
      edit = () => store.workspace.transact(() => body.text.insert(0, 'lost '));
      barrier = body.durable;
    }
    await expect(loaded).rejects.toMatchObject({ name: 'QuotaExceededError' });
    if (scope === 'note') expect(store.noteBodyLoaded(before.id)).toBe(false);
    restore();
    edit();
    await expect(barrier()).rejects.toMatchObject({ name: 'QuotaExceededError' });
    expect(reports).toEqual([{ scope: scope === 'root' ? { kind: 'root' } : { kind: 'note', noteId: before.id }, message: 'Local storage stopped responding.' }]);
    expect(await stored()).toEqual(before);
  });
});
