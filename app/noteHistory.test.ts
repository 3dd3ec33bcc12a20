import * as Y from 'yjs';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { useAppProcess, type AppProcess } from './testing/appProcess';

type Store = AppProcess['store'];

const app = useAppProcess();

async function start() {
  const running = await app.start();
  return { ...running, history: await import('./noteHistory'), i18n: await import('./i18n') };
}

async function noteWith(store: Store, text: string): Promise<string> {
  const note = store.workspace.createNote({});
  await store.withNoteBody(note.id, (body) => body.insert(0, text));
  return note.id;
}

const read = (store: Store, id: string) => store.withNoteBody(id, (text) => text.toString());

/** Edits the open body as the editor would, one transaction per change. */
function edit(store: Store, id: string, change: (text: Y.Text) => void): void {
  const text = store.workspace.noteText(id);
  text.doc!.transact(() => change(text), 'local');
}

afterEach(() => {
  vi.useRealTimers();
});

describe('saving and naming versions', () => {
  test('a saved version keeps its trimmed name, a blank name gives an automatic one, the list is newest first', async () => {
    const { store, history } = await start();
    const id = await noteWith(store, 'one');
    const named = await history.saveNoteVersion(id, '  before editing  ');
    await store.withNoteBody(id, (text) => text.insert(3, ' two'));
    const automatic = await history.saveNoteVersion(id, '   ');
    expect(named?.label).toBe('before editing');
    expect(automatic).not.toHaveProperty('label');
    expect(history.listNoteVersions(id).map((v) => v.id)).toEqual([automatic!.id, named!.id]);
    expect(await history.readNoteVersionText(id, named!)).toBe('one');
    expect(await history.readNoteVersionText(id, automatic!)).toBe('one two');
  });

  test('the 201st automatic version evicts the oldest automatic one; named ones stay', async () => {
    const { store, history } = await start();
    const id = await noteWith(store, '');
    store.openNoteBody(id);
    const named = await history.saveNoteVersion(id, 'keep');
    const automatic = [];
    for (let i = 0; i < 201; i++) {
      edit(store, id, (text) => text.insert(text.length, String(i % 10)));
      automatic.push(await history.saveNoteVersion(id));
    }
    const kept = history.listNoteVersions(id).map((v) => v.id);
    expect(kept).toHaveLength(201);
    expect(kept).toContain(named!.id);
    expect(kept).not.toContain(automatic[0]!.id);
    expect(kept).toContain(automatic[1]!.id);
  });

  test('naming trims the name, and a blank name makes the version automatic again', async () => {
    const { store, history } = await start();
    const id = await noteWith(store, 'one');
    const version = (await history.saveNoteVersion(id))!;
    const labelOf = () => history.listNoteVersions(id).find((v) => v.id === version.id);
    expect(history.nameNoteVersion(id, version.id, '\t before editing \n')).toBe(true);
    expect(labelOf()?.label).toBe('before editing');
    expect(history.nameNoteVersion(id, version.id, ' \t ')).toBe(true);
    expect(labelOf()).toBeDefined();
    expect(labelOf()).not.toHaveProperty('label');
    expect(history.nameNoteVersion(id, 'no-such-version', 'x')).toBe(false);
  });
});

describe('restoring a version', () => {
  const texts = [
    ['emoji next to emoji', 'Плана нет 😀 конец', 'Плана нет 😃 конец'],
    ['Kazakh letters replaced', 'Қазақ тілі: ғ ң ү', 'Қазақ тілі: ә ө ұ'],
    ['a family emoji split in the middle', 'a 👩‍👩‍👧 b', 'a 👩‍👩‍👦 b'],
    ['everything replaced', 'Привет, мир', '🌍🌏🌎'],
    ['a flag after Cyrillic', 'Россия 🇷🇺', 'Россия 🇰🇿'],
  ] as const;

  test.each(texts)('%s comes back exactly, with a "Before restore" version that brings the later text back', async (_name, past, later) => {
    const { store, history, i18n } = await start();
    i18n.writeLanguage('ru');
    const id = await noteWith(store, past);
    const version = (await history.saveNoteVersion(id))!;
    await store.withNoteBody(id, (text) => {
      text.delete(0, text.length);
      text.insert(0, later);
    });
    await history.restoreNoteVersion(id, version);
    expect(await read(store, id)).toBe(past);
    const before = history.listNoteVersions(id)[0]!;
    expect(before.label).toBe(i18n.tr('before-restore'));
    expect(before.label).not.toBe('Before restore');
    await history.restoreNoteVersion(id, before);
    expect(await read(store, id)).toBe(later);
    expect(await read(store, id)).not.toContain('\uFFFD');
  });

  test('the title and the index follow a restore', async () => {
    const { store, index, history } = await start();
    const id = await noteWith(store, '# Old title\nbody');
    const version = (await history.saveNoteVersion(id))!;
    await store.withNoteBody(id, (text) => text.insert(2, 'New '));
    await history.restoreNoteVersion(id, version);
    expect(store.workspace.getNote(id)?.title).toBe('Old title');
    expect(index.indexedText(id)).toBe('# Old title\nbody');
  });

  test('after edits on two devices, a restore rewrites only the middle and an edit made elsewhere survives', async () => {
    const { store, history } = await start();
    const id = await noteWith(store, 'head\nmiddle one\ntail');
    const version = (await history.saveNoteVersion(id))!;
    const local = store.workspace.noteBody(id);
    const other = new Y.Doc({ gc: false });
    Y.applyUpdate(other, Y.encodeStateAsUpdate(local));
    const exchange = () => {
      Y.applyUpdate(local, Y.encodeStateAsUpdate(other, Y.encodeStateVector(local)), 'sync');
      Y.applyUpdate(other, Y.encodeStateAsUpdate(local, Y.encodeStateVector(other)), 'sync');
    };
    await store.withNoteBody(id, async (text) => {
      const at = text.toString().indexOf('one');
      text.delete(at, 3);
      text.insert(at, 'two');
      other.getText('md').insert(other.getText('md').length, ' (other device)');
      exchange();
      expect(text.toString()).toBe('head\nmiddle two\ntail (other device)');
      // A concurrent edit on the other device before the restore reaches it.
      other.getText('md').insert(2, '~');
      await history.restoreNoteVersion(id, version);
      exchange();
    });
    // The text returns to the version's moment; the edit the restore had not seen is kept.
    expect(await read(store, id)).toBe('he~ad\nmiddle one\ntail');
    expect(other.getText('md').toString()).toBe('he~ad\nmiddle one\ntail');
  });

  test('a version the body cannot rebuild is refused and the text stays untouched', async () => {
    const { store, history } = await start();
    const id = await noteWith(store, 'kept');
    const foreign = new Y.Doc({ gc: false });
    foreign.getText('md').insert(0, 'written on a device whose text has not arrived');
    const { encodeSnapshot } = await import('../core/noteSnapshots');
    const version = { id: 'x', at: new Date().toISOString(), snapshot: encodeSnapshot(foreign) };
    await expect(history.restoreNoteVersion(id, version)).rejects.toThrow('could-not-read-this-version');
    expect(await read(store, id)).toBe('kept');
    expect(history.listNoteVersions(id)).toEqual([]);
  });
});

describe('automatic versions while a note is open', () => {
  async function watched(text: string) {
    const running = await start();
    const id = await noteWith(running.store, text);
    // Stored and reloaded, as a note opened after a restart: loading is not an edit.
    await running.store.closeNoteBody(id);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    running.store.openNoteBody(id);
    const stop = running.history.watchNoteForVersions(id);
    await running.store.withNoteBody(id, () => undefined);
    return { ...running, id, stop };
  }

  test('three minutes of continuous typing make three versions, about one a minute', async () => {
    const { store, history, id, stop } = await watched('start');
    for (let second = 0; second < 180; second++) {
      edit(store, id, (text) => text.insert(text.length, '.'));
      await vi.advanceTimersByTimeAsync(1_000);
    }
    expect(history.listNoteVersions(id)).toHaveLength(3);
    edit(store, id, (text) => text.insert(text.length, 'end'));
    stop();
    // The last keystroke does not wait for the next opening: closing saves it.
    expect(history.listNoteVersions(id)).toHaveLength(4);
    const moments = history.listNoteVersions(id).map((v) => Date.parse(v.at)).reverse();
    expect(moments[1]! - moments[0]!).toBeGreaterThanOrEqual(60_000);
  });

  test('ten seconds of typing and closing the note make one version of the final text', async () => {
    const { store, history, id, stop } = await watched('start');
    for (let second = 0; second < 10; second++) {
      edit(store, id, (text) => text.insert(text.length, '!'));
      await vi.advanceTimersByTimeAsync(1_000);
    }
    stop();
    const versions = history.listNoteVersions(id);
    expect(versions).toHaveLength(1);
    expect(await history.readNoteVersionText(id, versions[0]!)).toBe('start!!!!!!!!!!');
  });

  test('a short visit is saved a minute later without another keystroke', async () => {
    const { store, history, id, stop } = await watched('start');
    edit(store, id, (text) => text.insert(0, '> '));
    await vi.advanceTimersByTimeAsync(59_000);
    expect(history.listNoteVersions(id)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(history.listNoteVersions(id)).toHaveLength(1);
    stop();
    expect(history.listNoteVersions(id)).toHaveLength(1);
  });

  test('opening and closing without an edit makes no version, nor does an edit undone within the minute', async () => {
    const { store, history, id, stop } = await watched('start');
    await vi.advanceTimersByTimeAsync(30_000);
    edit(store, id, (text) => text.insert(0, 'x'));
    edit(store, id, (text) => text.delete(0, 1));
    await vi.advanceTimersByTimeAsync(120_000);
    stop();
    expect(history.listNoteVersions(id)).toEqual([]);
  });
});
