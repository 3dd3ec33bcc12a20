// Bodies read and written in bulk beside the store: whatever way a body is stored or held, the
// snapshot a backup takes holds the state a store would load, and a body written for a restore is
// what a store later loads.
import { describe, expect, test, vi } from 'vitest';
import * as Y from 'yjs';
import { useAppProcess, type AppProcess } from './testing/appProcess';
import { databaseNames } from './testing/indexedDB';

vi.setConfig({ testTimeout: 30_000 });

const app = useAppProcess();

async function modules() {
  const p = await app.start();
  return { ...p, bodies: await import('./storedBodies') };
}

/** The state a snapshot stands for: its text and its state vector. */
function stateOf(update: Uint8Array): { text: string; vector: number[] } {
  const doc = new Y.Doc({ gc: false });
  Y.applyUpdate(doc, update);
  const result = { text: doc.getText('md').toString(), vector: [...Y.encodeStateVector(doc)] };
  doc.destroy();
  return result;
}

/** The state the store loads for the note. */
async function loadedState(p: AppProcess, id: string) {
  return p.store.withNoteBody(id, (text) => stateOf(Y.encodeStateAsUpdate(text.doc!)));
}

type Stored = (p: AppProcess, id: string) => Promise<void>;

const edits = (...parts: string[]): Stored => async (p, id) => {
  for (const part of parts) {
    await p.store.withNoteBody(id, async (text) => {
      text.doc!.transact(() => text.insert(text.length, part));
      await p.store.persistenceBarrier(p.store.noteBodyStore(id)!);
    });
  }
};

describe('a body snapshot for a backup', () => {
  test.each<[string, Stored, string]>([
    ['a log of several edits, never compacted', edits('one ', 'two 🙂 ', 'three'), 'one two 🙂 three'],
    ['an edit and a deletion', async (p, id) => {
      await edits('keep this, drop that')(p, id);
      await p.store.withNoteBody(id, async (text) => {
        text.doc!.transact(() => text.delete(9, 11));
        await p.store.persistenceBarrier(p.store.noteBodyStore(id)!);
      });
    }, 'keep this'],
    ['a body never written', async () => undefined, ''],
  ])('%s: the snapshot holds what the store loads', async (_, store, expected) => {
    const p = await modules();
    const note = p.store.workspace.createNote({ title: 'N' });
    await store(p, note.id);
    const before = await databaseNames();
    const snapshot = await p.bodies.bodySnapshot(note.id);
    // Reading creates nothing: a backup leaves no empty databases behind.
    expect(await databaseNames()).toEqual(before);
    expect(stateOf(snapshot).text).toBe(expected);
    expect(stateOf(snapshot)).toEqual(await loadedState(p, note.id));
  });

  test('a body held open is read live, with an edit not yet on disk', async () => {
    const p = await modules();
    const note = p.store.workspace.createNote({ title: 'N' });
    await edits('stored')(p, note.id);
    const open = p.store.openNoteBody(note.id);
    await open.loaded;
    open.text.doc!.transact(() => open.text.insert(open.text.length, ' and typed'));
    expect(stateOf(await p.bodies.bodySnapshot(note.id)).text).toBe('stored and typed');
    expect(await p.bodies.bodyText(note.id)).toBe('stored and typed');
    await p.store.closeNoteBody(note.id);
  });

  test('a body database in another layout fails the read instead of passing for an empty body', async () => {
    const p = await modules();
    const note = p.store.workspace.createNote({ title: 'N' });
    await new Promise<void>((resolve, reject) => {
      const request = indexedDB.open(p.store.noteDbName(note.id), 1);
      request.onupgradeneeded = () => request.result.createObjectStore('updates', { autoIncrement: true });
      request.onsuccess = () => {
        request.result.close();
        resolve();
      };
      request.onerror = () => reject(request.error);
    });
    await expect(p.bodies.bodySnapshot(note.id)).rejects.toMatchObject({ key: 'storage-did-not-open' });
  });
});

describe('a body written for a restore', () => {
  test('is what a store loads, after a restart too, and adds to what a held body has', async () => {
    const p = await modules();
    const source = new Y.Doc({ gc: false });
    source.getText('md').insert(0, 'restored text ✓');
    const update = Y.encodeStateAsUpdate(source);
    // A second update on top of the first: written into a database that exists by then.
    const written = Y.encodeStateVector(source);
    source.getText('md').insert(source.getText('md').length, ' and more');
    const more = Y.encodeStateAsUpdate(source, written);
    const fresh = p.store.workspace.createNote({ title: 'Fresh' });
    const held = p.store.workspace.createNote({ title: 'Held' });
    const open = p.store.openNoteBody(held.id);
    await open.loaded;
    for (const id of [fresh.id, held.id]) {
      await p.bodies.writeBody(id, update);
      await p.bodies.writeBody(id, more);
    }
    expect(open.text.toString()).toBe('restored text ✓ and more');
    await p.store.closeNoteBody(held.id);
    await p.store.rootPersistenceBarrier();

    const next = await app.start();
    for (const id of [fresh.id, held.id]) expect(await next.store.withNoteBody(id, (text) => text.toString())).toBe('restored text ✓ and more');
  });
});

describe('several at a time', () => {
  test('items start in their order, and none starts after a failure', async () => {
    const { eachAtMost } = await import('./storedBodies');
    const started: number[] = [];
    const run = eachAtMost([1, 2, 3, 4, 5, 6, 7, 8], 3, async (item) => {
      started.push(item);
      await new Promise((resolve) => setTimeout(resolve, item === 2 ? 1 : 5));
      if (item === 2) throw new Error('refused');
    });
    await expect(run).rejects.toThrow('refused');
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect(started).toEqual([1, 2, 3]);
  });
});

describe('a backup over stored bodies', () => {
  test('a body whose stored log lacks a part fails the backup, never a file that cannot be restored', async () => {
    const p = await modules();
    const transfer = await import('./dataTransfer');
    const whole = p.store.workspace.createNote({ title: 'Whole' });
    await edits('fine')(p, whole.id);
    const broken = p.store.workspace.createNote({ title: 'Broken' });
    // The second edit of a body stored without the first: it waits for content the log lacks.
    const source = new Y.Doc({ gc: false });
    source.getText('md').insert(0, 'first ');
    const before = Y.encodeStateVector(source);
    source.getText('md').insert(6, 'second');
    await p.bodies.writeBody(broken.id, Y.encodeStateAsUpdate(source, before));
    await p.store.rootPersistenceBarrier();
    await expect(transfer.createPortableBackup()).rejects.toMatchObject({ key: 'the-zeku-backup-file-is-damaged-and-cannot-be-restored' });
  });

  test('a note made while the bodies are read fails the backup: the root would list a note without its body', async () => {
    const p = await modules();
    const transfer = await import('./dataTransfer');
    const first = p.store.workspace.createNote({ title: 'First' });
    await edits('text')(p, first.id);
    const saving = transfer.createPortableBackup();
    p.store.workspace.createNote({ title: 'Made meanwhile' });
    await expect(saving).rejects.toMatchObject({ key: 'the-zeku-backup-file-is-damaged-and-cannot-be-restored' });
  });
});
