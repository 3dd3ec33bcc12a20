import { describe, expect, test, vi } from 'vitest';
import { search } from '../core/search';
import { useAppProcess, type AppProcess } from './testing/appProcess';
import { refuseCommits } from './testing/indexedDB';
import { snippetWithoutTitle } from './searchSnippet';

type Store = AppProcess['store'];

const { start } = useAppProcess();

async function writeBody(store: Store, title: string, text: string): Promise<string> {
  const note = store.workspace.createNote({ title });
  const body = store.openNoteBody(note.id);
  await body.loaded;
  store.workspace.transact(() => body.text.insert(0, text));
  await body.durable();
  await store.closeNoteBody(note.id);
  await store.rootPersistenceBarrier();
  return note.id;
}

function storedValues(name: string): Promise<Map<string, unknown>> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name);
    request.onsuccess = () => {
      const db = request.result;
      const tx = db.transaction('text', 'readonly');
      const keys = tx.objectStore('text').getAllKeys();
      const values = tx.objectStore('text').getAll();
      tx.oncomplete = () => {
        db.close();
        resolve(new Map(keys.result.map((key, i) => [String(key), values.result[i]])));
      };
      tx.onerror = () => reject(tx.error);
    };
    request.onerror = () => reject(request.error);
  });
}


describe('the text index', () => {
  test('putText holds the text at once, raises the version once per change and stores a string', async () => {
    const { index } = await start();
    const heard: number[] = [];
    const stop = index.subscribeIndexedText(() => heard.push(index.indexedTextVersion()));
    const writing = index.putText('n1', 'Hello');
    expect(index.indexedText('n1')).toBe('Hello');
    await writing;
    await index.putText('n1', 'Hello');
    expect(heard).toEqual([1]);
    expect((await storedValues('zeku:search')).get('n1')).toBe('Hello');
    stop();
    await index.removeText('n1');
    expect(index.indexedText('n1')).toBe('');
    expect((await storedValues('zeku:search')).has('n1')).toBe(false);
    expect(index.indexedTextVersion()).toBe(2);
  });

  test('a space other than the first keeps its index in its own database', async () => {
    localStorage.setItem('zeku:spaces', JSON.stringify([{ id: 'default', name: 'S', added: '' }, { id: 'W1', name: 'W', added: '' }]));
    localStorage.setItem('zeku:activeSpace', 'W1');
    const { index } = await start();
    await index.putText('n', 'x');
    expect((await storedValues('zeku:W1:search')).get('n')).toBe('x');
  });

  test('load reads the stored texts and fills the gaps through leases that are released', async () => {
    let { store, index } = await start();
    const indexed = await writeBody(store, 'Indexed', 'Indexed body');
    await index.putText(indexed, 'Indexed body');
    const gap = await writeBody(store, 'Gap', 'Gap body with words');
    ({ store, index } = await start());
    const opened: string[] = [];
    const withNoteBody = vi.spyOn(store, 'withNoteBody');
    await index.loadSearchIndex();
    for (const call of withNoteBody.mock.calls) opened.push(call[0]);
    expect(opened).toEqual([gap]);
    expect(index.indexedText(indexed)).toBe('Indexed body');
    expect(index.indexedText(gap)).toBe('Gap body with words');
    expect(store.noteBodyLoaded(gap)).toBe(false);
    expect((await storedValues('zeku:search')).get(gap)).toBe('Gap body with words');
  });

  test('an index of many read slices comes back whole, every text under its own key', async () => {
    const entries = Array.from({ length: 1_234 }, (_, i) => [`note-${String(i).padStart(5, '0')}`, `text ${i} ${'·'.repeat(i % 7)}`] as const);
    await new Promise<void>((resolve, reject) => {
      const request = indexedDB.open('zeku:search', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('text');
      request.onsuccess = () => {
        const tx = request.result.transaction('text', 'readwrite');
        // Stored out of order: the read must pair keys and values by position, not by arrival.
        for (const [key, text] of [...entries].reverse()) tx.objectStore('text').put(text, key);
        tx.oncomplete = () => {
          request.result.close();
          resolve();
        };
        tx.onerror = () => reject(tx.error);
      };
      request.onerror = () => reject(request.error);
    });
    const { index } = await start();
    await index.loadSearchIndex();
    expect(entries.filter(([key, text]) => index.indexedText(key) !== text)).toEqual([]);
  });

  test('values that do not open are skipped and rebuilt from the bodies', async () => {
    let { store, index } = await start();
    const id = await writeBody(store, 'N', 'real text');
    await index.putText(id, 'real text');
    ({ store, index } = await start());
    // A sealed entry from a locked space, opened without its key.
    index.setSearchEntryCodec({ seal: async (text) => text, open: async () => null });
    await index.loadSearchIndex();
    expect(index.indexedText(id)).toBe('real text');
  });

  test('a write that fails at commit fails the call, while the held text stays current', async () => {
    const { index } = await start();
    await index.putText('ok', 'first');
    // The request succeeds and the commit is refused, as on a full disk.
    const restore = refuseCommits('put', () => true);
    try {
      await expect(index.putText('ok', 'second')).rejects.toMatchObject({ name: 'QuotaExceededError' });
    } finally {
      restore();
    }
    expect(index.indexedText('ok')).toBe('second');
  });

  test('searchDocs follows titles and texts; a filtered search cuts after filtering', async () => {
    const { store, index } = await start();
    const ids: string[] = [];
    for (let i = 0; i < 5; i++) {
      const note = store.workspace.createNote({ title: `plan ${i}` });
      ids.push(note.id);
      await index.putText(note.id, `plan body ${i}`);
    }
    const tagged = store.workspace.createNote({ title: 'plan tagged', tags: ['home'] });
    await index.putText(tagged.id, 'plan');
    const docs = index.searchDocs();
    expect(docs.map((doc) => doc.id)).toEqual(store.workspace.listNotes().map((note) => note.id));
    expect(index.searchNotes('plan')).toEqual(search(docs, 'plan'));
    const accept = (doc: { tags: readonly string[] }) => doc.tags.includes('home');
    expect(index.searchNotes('plan', { limit: 2, accept }).map((hit) => hit.id)).toEqual([tagged.id]);
    store.workspace.updateNote(ids[0]!, { title: 'renamed' });
    await index.putText(ids[1]!, 'changed');
    expect(index.searchDocs()).not.toBe(docs);
    expect(index.searchNotes('plan body')).toEqual(search(index.searchDocs(), 'plan body'));
    expect(index.searchNotes('renamed').map((hit) => hit.id)).toEqual([ids[0]]);
  });
});

describe('snippetWithoutTitle', () => {
  test.each([
    ['…Plan for May and June', 'Plan for May', 'and June'],
    ['…Plan for May and June', 'Budget', '…Plan for May and June'],
    ['Plan for May', 'Plan for May', 'Plan for May'],
    ['Plan text', '  ', 'Plan text'],
    ['Plan\n  rest', ' Plan ', 'rest'],
    // The title line keeps the marks the title was read without.
    ['# Apple pie Body of the pie…', 'Apple pie', 'Body of the pie…'],
    ['###   Apple pie', 'Apple pie', '###   Apple pie'],
    ['- [x] Apple pie Body', 'Apple pie', 'Body'],
    ['# 2. Apple pie Body', 'Apple pie', 'Body'],
    ['# [[Apple]] pie Body', 'Apple pie', 'Body'],
    ['# [[Apple|fruit]] pie Body', 'Apple pie', 'Body'],
    ['…# Apple pie Body', 'Apple pie', 'Body'],
    ['# Apple pies are good', 'Apple pie', '# Apple pies are good'],
    ['# Apple Body', 'Apple pie', '# Apple Body'],
    ['Body # Apple pie', 'Apple pie', 'Body # Apple pie'],
  ])('%j with title %j → %j', (snippet, title, result) => {
    expect(snippetWithoutTitle(snippet, title)).toBe(result);
  });
});

describe('a locked space', () => {
  test('a locked index of several read slices opens every entry of every slice', async () => {
    const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    let { store, index } = await start();
    (await import('./crypto/spaceKeys')).rememberKey(store.SPACE_ID, key);
    const entries = Array.from({ length: 1_100 }, (_, i) => [`n${String(i).padStart(4, '0')}`, `sealed text ${i}`] as const);
    await index.putTexts(entries);
    ({ store, index } = await start());
    (await import('./crypto/spaceKeys')).rememberKey(store.SPACE_ID, key);
    await index.loadSearchIndex();
    expect(entries.map(([id]) => index.indexedText(id))).toEqual(entries.map(([, text]) => text));
  });

  test('stores sealed bytes without the text, reads them back with the key, and rebuilds without it', async () => {
    const { generateKey } = { generateKey: () => crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']) };
    const key = (await generateKey()) as CryptoKey;
    let { store, index } = await start();
    const keys = await import('./crypto/spaceKeys');
    keys.rememberKey(store.SPACE_ID, key);
    const id = await writeBody(store, 'Secret', 'Secret plans for May');
    await index.putText(id, 'Secret plans for May');
    const stored = (await storedValues('zeku:search')).get(id);
    expect(stored).toBeInstanceOf(Uint8Array);
    expect(new TextDecoder().decode(stored as Uint8Array)).not.toContain('Secret');

    ({ store, index } = await start());
    (await import('./crypto/spaceKeys')).rememberKey(store.SPACE_ID, key);
    const opened = vi.spyOn(store, 'withNoteBody');
    await index.loadSearchIndex();
    expect(index.indexedText(id)).toBe('Secret plans for May');
    // Read from the sealed entry itself, not rebuilt from the body.
    expect(opened).not.toHaveBeenCalled();

    ({ store, index } = await start());
    const wrong = (await generateKey()) as CryptoKey;
    (await import('./crypto/spaceKeys')).rememberKey(store.SPACE_ID, wrong);
    const lease = vi.spyOn(store, 'withNoteBody').mockImplementation(async (_id, read) => {
      const Y = await import('yjs');
      const text = new Y.Doc().getText('md');
      text.insert(0, 'rebuilt from the body');
      return read(text);
    });
    await index.loadSearchIndex();
    expect(lease).toHaveBeenCalledWith(id, expect.any(Function));
    expect(index.indexedText(id)).toBe('rebuilt from the body');
  });
});
