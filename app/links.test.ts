import { afterEach, describe, expect, test, vi } from 'vitest';
import { buildLinkIndex } from '../core/links';
import { useFreshStorage } from './testing/freshStorage';

type Store = typeof import('./store');
type Index = typeof import('./search');
type Links = typeof import('./links');

let running: { store: Store; index: Index; links: Links } | null = null;

async function start() {
  vi.resetModules();
  const store = await import('./store');
  const index = await import('./search');
  const links = await import('./links');
  running = { store, index, links };
  return running;
}

useFreshStorage();

afterEach(async () => {
  vi.useRealTimers();
  if (running) {
    await running.index.closeSearchIndex();
    await running.store.closeAllPersistence();
  }
  running = null;
});

describe('link index of the application', () => {
  test('resolves over active notes with their indexed texts, and follows archive and rename', async () => {
    const { store, index, links } = await start();
    const ws = store.workspace;
    const a = ws.createNote({ title: 'Alpha Beta' });
    const b = ws.createNote({ title: 'alpha beta' });
    const c = ws.createNote({ title: 'Source' });
    await index.putText(c.id, 'see [[alpha   BETA]] here');
    expect(links.resolveTitleCandidates('ALPHA beta')).toEqual([b.id, a.id]);
    expect(links.getLinkIndex().backlinks.size).toBe(0);
    ws.archiveNote(b.id);
    expect(links.resolveTitleCandidates('alpha beta')).toEqual([a.id]);
    expect(links.getLinkIndex().backlinks.get(a.id)).toEqual([{ noteId: c.id, title: 'Source', context: 'see alpha BETA here' }]);
    ws.updateNote(a.id, { title: 'Renamed' });
    expect(links.getLinkIndex().backlinks.size).toBe(0);
    ws.createNote({ title: 'Alpha Beta' });
    expect(links.getLinkIndex().backlinks.size).toBe(1);
    expect(links.resolveTitleCandidates('   ')).toEqual([]);
  });

  test('trashed notes neither resolve nor contribute backlinks', async () => {
    const { store, index, links } = await start();
    const target = store.workspace.createNote({ title: 'T' });
    const trashed = store.workspace.createNote({ title: 'Gone' });
    await index.putText(trashed.id, '[[T]]');
    store.workspace.trashNote(trashed.id);
    expect(links.getLinkIndex().backlinks.has(target.id)).toBe(false);
    expect(links.resolveTitleCandidates('Gone')).toEqual([]);
  });

  test('completion titles read as titles, skip blanks and the current note', async () => {
    const { store, links } = await start();
    const ws = store.workspace;
    const first = ws.createNote({ title: '- [ ] call mum' });
    ws.createNote({ title: '' });
    const current = ws.createNote({ title: 'Current' });
    expect(links.completionTitles(current.id)).toEqual([{ id: first.id, title: 'call mum' }]);
  });

  test('cached until something moves; a burst of changes costs one rebuild and one notification', async () => {
    const { store, index, links } = await start();
    const notes = Array.from({ length: 50 }, (_, i) => store.workspace.createNote({ title: `N${i}` }));
    await Promise.all(notes.map((note) => index.putText(note.id, `[[N${(Number(note.title.slice(1)) + 1) % 50}]]`)));
    await new Promise((resolve) => setTimeout(resolve, 5));
    const heard = vi.fn();
    links.subscribeLinkIndex(heard);
    const first = links.getLinkIndex();
    const rebuilds = links.linkIndexRebuilds();
    expect(links.getLinkIndex()).toBe(first);
    const writes: Promise<void>[] = [];
    for (let i = 0; i < 1000; i++) writes.push(index.putText(notes[i % 50]!.id, `[[N${i % 7}]] edit ${i}`));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(heard).toHaveBeenCalledTimes(1);
    const after = links.getLinkIndex();
    expect(links.linkIndexRebuilds()).toBe(rebuilds + 1);
    const sources = store.workspace.listNotes().map((note) => ({ id: note.id, title: note.title, text: index.indexedText(note.id) }));
    expect(after).toEqual(buildLinkIndex(sources));
    await Promise.all(writes);
  });
});
