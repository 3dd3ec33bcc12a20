import { afterEach, describe, expect, test, vi } from 'vitest';
import * as Y from 'yjs';
import {
  databaseNames,
  deferred,
  deleteFromElsewhere,
  holdDatabase,
  upgradeFromElsewhere,
} from './testing/indexedDB';
import { useAppProcess, type AppProcess } from './testing/appProcess';

type Store = AppProcess['store'];

const WORK = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
const app = useAppProcess();

/** Loads the application's modules afresh, as a new process does, over the same databases. */
async function start() {
  const { store } = await app.load();
  return { store, health: await import('./storageHealth') };
}

afterEach(() => {
  vi.useRealTimers();
});

/** Writes a note's text through an editor's hold and waits until both documents are durable. */
async function writeNote(store: Store, title: string, text: string) {
  const note = store.workspace.createNote({ title });
  const body = store.openNoteBody(note.id);
  await body.loaded;
  store.workspace.transact(() => body.text.insert(0, text));
  await body.durable();
  await store.rootPersistenceBarrier();
  return note;
}

describe('restart', () => {
  test.each([
    ['the first space', null, (id: string) => ['zeku:default', `zeku:note:${id}`]],
    ['a newer space', WORK, (id: string) => [`zeku:${WORK}`, `zeku:${WORK}:note:${id}`]],
  ])('in %s a note and its body are intact after the store is built again', async (_, spaceId, names) => {
    if (spaceId) {
      localStorage.setItem('zeku:spaces', JSON.stringify([{ id: 'default', name: 'Space', added: '' }, { id: spaceId, name: 'Work', added: '' }]));
      localStorage.setItem('zeku:activeSpace', spaceId);
    }
    let { store } = await start();
    expect(store.SPACE_ID).toBe(spaceId ?? 'default');
    expect(store.workspace.doc.guid).toBe(`zeku:${spaceId ?? 'default'}`);
    await store.initRootPersistence();
    const note = await writeNote(store, 'Groceries', '# Groceries\n\n- milk\n- bread');
    expect(await databaseNames()).toEqual(names(note.id).sort());

    ({ store } = await start());
    await store.initRootPersistence();
    expect(store.workspace.getNote(note.id)).toEqual(note);
    expect(store.noteBodyLoaded(note.id)).toBe(false);
    expect(await store.withNoteBody(note.id, (text) => text.toString())).toBe('# Groceries\n\n- milk\n- bread');
  });

  test('bodies are loaded lazily: starting loads the root document only', async () => {
    let { store } = await start();
    await store.initRootPersistence();
    const note = await writeNote(store, 'A', 'alpha');
    ({ store } = await start());
    await store.initRootPersistence();
    expect(store.workspace.noteText(note.id).toString()).toBe('');
    const body = store.openNoteBody(note.id);
    await body.loaded;
    expect(body.text.toString()).toBe('alpha');
  });
});

describe('the root store', () => {
  test('one that never answers fails after 15 s with its message, not before', async () => {
    // Another window holds the database while an upgrade waits for it: every later open queues behind.
    const holder = await holdDatabase('zeku:default');
    const upgrade = upgradeFromElsewhere('zeku:default', 2);
    const { store } = await start();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const outcome = store.initRootPersistence().then(
      () => 'loaded',
      (error: { key?: string; message: string }) => [error.key, error.message],
    );
    await vi.advanceTimersByTimeAsync(14_999);
    expect(await Promise.race([outcome, new Promise((resolve) => setImmediate(() => resolve('waiting')))])).toBe('waiting');
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toEqual([
      'local-storage-did-not-answer-in-time-data-not-loaded',
      'Local storage did not answer in time. Data was not loaded.',
    ]);
    vi.useRealTimers();
    holder.close();
    await upgrade;
  });

  test('loading completes once, and a second call completes at once', async () => {
    const { store } = await start();
    await expect(store.initRootPersistence()).resolves.toBeUndefined();
    // Already loaded: even no time at all is enough.
    await expect(store.initRootPersistence(0)).resolves.toBeUndefined();
  });

  test('the barrier fails with "storage did not open" when there is no root store', async () => {
    const { store } = await start();
    await expect(store.rootPersistenceBarrier()).rejects.toMatchObject({ key: 'storage-did-not-open' });
  });
});

describe('the durability barrier', () => {
  test.each(['updates', 'custom'])('waits for a write transaction to `%s` that began earlier and lasts long', async (storeName) => {
    const { store } = await start();
    await store.initRootPersistence();
    const events: string[] = [];
    // An earlier, long write to one of the document's object stores (hundreds of chained requests in one transaction).
    const other = await holdDatabase('zeku:default');
    const write = other.transaction(storeName, 'readwrite');
    const log = write.objectStore(storeName);
    let left = 300;
    const next = () => {
      if (left-- > 0) log.put(new Uint8Array([0, 0]), 1_000_000 + left).onsuccess = next;
    };
    next();
    write.oncomplete = () => events.push('write committed');
    await store.rootPersistenceBarrier().then(() => events.push('barrier'));
    expect(events).toEqual(['write committed', 'barrier']);
    other.close();
  });

  test("an editor's barrier covers its body's edits", async () => {
    let { store } = await start();
    await store.initRootPersistence();
    const note = store.workspace.createNote({ title: 'Log' });
    const body = store.openNoteBody(note.id);
    await body.loaded;
    for (let i = 0; i < 50; i++) store.workspace.transact(() => body.text.insert(body.text.length, `${i};`));
    await body.durable();
    await store.rootPersistenceBarrier();
    const expected = body.text.toString();
    ({ store } = await start());
    await store.initRootPersistence();
    expect(await store.withNoteBody(note.id, (text) => text.toString())).toBe(expected);
  });
});

describe('a store whose database another window takes away', () => {
  const cases = [
    ['deletes', (name: string) => deleteFromElsewhere(name), 'deleted'],
    ['upgrades', (name: string) => upgradeFromElsewhere(name, 2), 'upgraded'],
  ] as const;

  test.each(cases)('the root database: another window %s it, the store fails and reports, edits never look saved', async (_, takeAway, outcome) => {
    const { store, health } = await start();
    await store.initRootPersistence();
    await writeNote(store, 'Before', 'kept');
    expect(await takeAway('zeku:default')).toBe(outcome);
    expect(health.storageFailure()).toEqual({
      scope: { kind: 'root' },
      message: 'Local storage was changed in another Zeku window.',
    });
    // The next edit neither throws out of the transaction nor counts as written.
    expect(() => store.workspace.createNote({ title: 'After' })).not.toThrow();
    await expect(store.rootPersistenceBarrier()).rejects.toMatchObject({ key: 'local-storage-changed-in-another-zeku-window' });
  });

  test.each(cases)('a note body: another window %s it, the failure names the note', async (_, takeAway) => {
    const { store, health } = await start();
    await store.initRootPersistence();
    const note = await writeNote(store, 'Body', 'text');
    const body = store.openNoteBody(note.id);
    await takeAway(`zeku:note:${note.id}`);
    expect(health.storageFailure()).toEqual({
      scope: { kind: 'note', noteId: note.id },
      message: 'Local storage was changed in another Zeku window.',
    });
    expect(() => store.workspace.transact(() => body.text.insert(0, 'more '))).not.toThrow();
    await expect(body.durable()).rejects.toMatchObject({ key: 'local-storage-changed-in-another-zeku-window' });
    expect(store.noteBodyLoaded(note.id)).toBe(false);
    // The root store is untouched and still saves.
    await expect(store.rootPersistenceBarrier()).resolves.toBeUndefined();
  });

  test('only the first failure of the run is kept', async () => {
    const { store, health } = await start();
    await store.initRootPersistence();
    const note = await writeNote(store, 'Body', 'text');
    await deleteFromElsewhere(`zeku:note:${note.id}`);
    await deleteFromElsewhere('zeku:default');
    expect(health.storageFailure()?.scope).toEqual({ kind: 'note', noteId: note.id });
  });
});

describe('note bodies', () => {
  test("a lease on a note an editor holds leaves the editor's store open", async () => {
    const { store, health } = await start();
    await store.initRootPersistence();
    const note = await writeNote(store, 'Shared', 'one');
    expect(await store.withNoteBody(note.id, (text) => text.toString())).toBe('one');
    expect(store.noteBodyLoaded(note.id)).toBe(true);
    // Still the editor's open store: a deletion from elsewhere reaches it and fails it.
    await deleteFromElsewhere(`zeku:note:${note.id}`);
    expect(health.storageFailure()?.scope).toEqual({ kind: 'note', noteId: note.id });
  });

  test('two overlapping leases close the store only after the second finishes', async () => {
    const { store, health } = await start();
    await store.initRootPersistence();
    const note = await writeNote(store, 'Leased', 'two');
    await store.closeNoteBody(note.id);
    const first = deferred();
    const second = deferred();
    const a = store.withNoteBody(note.id, async (text) => {
      await first.promise;
      return text.toString();
    });
    const b = store.withNoteBody(note.id, async (text) => {
      await second.promise;
      return text.length;
    });
    first.resolve();
    expect(await a).toBe('two');
    expect(store.noteBodyLoaded(note.id)).toBe(true);
    second.resolve();
    expect(await b).toBe(3);
    expect(store.noteBodyLoaded(note.id)).toBe(false);
    // Closed: a deletion from elsewhere finds no connection and fails nothing.
    expect(await deleteFromElsewhere(`zeku:note:${note.id}`)).toBe('deleted');
    expect(health.storageFailure()).toBeNull();
  });

  test('a lease releases its store when the reading fails too, and passes the failure on', async () => {
    const { store } = await start();
    await store.initRootPersistence();
    const note = store.workspace.createNote({ title: 'x' });
    await expect(
      store.withNoteBody(note.id, () => {
        throw new Error('reader broke');
      }),
    ).rejects.toThrow('reader broke');
    expect(store.noteBodyLoaded(note.id)).toBe(false);
  });

  test("a lease's writes are kept when the editor closes the note meanwhile", async () => {
    let { store } = await start();
    await store.initRootPersistence();
    const note = await writeNote(store, 'Toggle', '- [ ] task');
    const editorClosed = deferred();
    const lease = store.withNoteBody(note.id, async (text) => {
      await editorClosed.promise;
      store.workspace.transact(() => {
        text.delete(3, 1);
        text.insert(3, 'x');
      });
    });
    await store.closeNoteBody(note.id);
    editorClosed.resolve();
    await lease;
    ({ store } = await start());
    await store.initRootPersistence();
    expect(await store.withNoteBody(note.id, (text) => text.toString())).toBe('- [x] task');
  });

  test('noteBodyLoaded: false before the load, true after, false after the body was replaced', async () => {
    let { store } = await start();
    await store.initRootPersistence();
    const note = await writeNote(store, 'Swap', 'stored text');
    ({ store } = await start());
    await store.initRootPersistence();
    const body = store.openNoteBody(note.id);
    expect(store.noteBodyLoaded(note.id)).toBe(false);
    await body.loaded;
    expect(store.noteBodyLoaded(note.id)).toBe(true);
    // What Yjs does when an update describes the note anew: a new sub-document under the same key.
    store.workspace.transact(() => store.workspace.bodies.set(note.id, new Y.Doc({ guid: `zeku:note:${note.id}`, gc: false })));
    expect(store.noteBodyLoaded(note.id)).toBe(false);
    // The next acquisition binds a new store to the new document and loads the stored text into it.
    const again = store.openNoteBody(note.id);
    await again.loaded;
    expect(again.text).not.toBe(body.text);
    expect(again.text.toString()).toBe('stored text');
    expect(store.noteBodyLoaded(note.id)).toBe(true);
  });

  test('noteBodyLoaded is false for a note never acquired', async () => {
    const { store } = await start();
    await store.initRootPersistence();
    expect(store.noteBodyLoaded(store.workspace.createNote({}).id)).toBe(false);
  });

  test('deleteNoteBodyData closes an open note before deleting its database', async () => {
    const { store, health } = await start();
    await store.initRootPersistence();
    const kept = await writeNote(store, 'Kept', 'k');
    const gone = await writeNote(store, 'Gone', 'g');
    await store.deleteNoteBodyData(gone.id);
    // Deleted under a live store, the store would have failed and reported it.
    expect(health.storageFailure()).toBeNull();
    expect(store.noteBodyLoaded(gone.id)).toBe(false);
    expect(await databaseNames()).toEqual(['zeku:default', `zeku:note:${kept.id}`]);
  });
});

describe('closing and wiping', () => {
  test('closeAllPersistence closes every store, so the space can be wiped strictly', async () => {
    const { store, health } = await start();
    await store.initRootPersistence();
    const a = await writeNote(store, 'A', 'a');
    const b = await writeNote(store, 'B', 'b');
    await store.closeAllPersistence();
    await store.wipeLocalData([a.id, b.id]);
    expect(await databaseNames()).toEqual([]);
    expect(health.storageFailure()).toBeNull();
    await expect(store.rootPersistenceBarrier()).rejects.toMatchObject({ key: 'storage-did-not-open' });
  });

  test('wipeLocalData fails when a database is held open elsewhere', async () => {
    const { store } = await start();
    const held = await holdDatabase('zeku:note:01N');
    await expect(store.wipeLocalData(['01N'])).rejects.toMatchObject({ key: 'close-other-zeku-tabs-and-press-try-again' });
    held.close();
  });
});
