import { afterEach, expect, test, vi } from 'vitest';
import { DAY_MS } from '../core/time';
import { useAppProcess } from './testing/appProcess';
import { ARCHIVE_INTERVAL_MS } from './bootstrap';

const app = useAppProcess();

/** A new process over the same databases: fresh modules, nothing started yet. */
async function start() {
  const { store } = await app.load();
  return { store, startup: await import('./bootstrap') };
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const ago = (ms: number) => new Date(Date.now() - ms).toISOString();

test('calling bootstrap twice runs the sequence once and returns the same outcome', async () => {
  const { store, startup } = await start();
  const migrations = vi.spyOn(store.workspace, 'runMigrations');
  const first = startup.bootstrap();
  const second = startup.bootstrap();
  expect(second).toBe(first);
  await first;
  expect(startup.bootstrap()).toBe(first);
  expect(migrations).toHaveBeenCalledTimes(1);
});

test('a new space is opened, migrated durably, and stays empty', async () => {
  let { store, startup } = await start();
  await startup.bootstrap();
  expect(store.workspace.schemaVersion).toBe(1);
  expect(store.workspace.listNotes()).toEqual([]);
  expect(store.workspace.listTasks()).toEqual([]);
  await store.rootPersistenceBarrier();
  ({ store } = await start());
  await store.initRootPersistence();
  expect(store.workspace.schemaVersion).toBe(1);
});

test('data from a newer schema fail the start with SchemaTooNewError, and nothing later runs', async () => {
  let { store, startup } = await start();
  await store.initRootPersistence();
  const trashed = store.workspace.createTask({ title: 'old', deletedAt: ago(31 * DAY_MS) });
  store.workspace.transact(() => store.workspace.meta.set('schemaVersion', 2));
  await store.rootPersistenceBarrier();
  ({ store, startup } = await start());
  await expect(startup.bootstrap()).rejects.toMatchObject({ name: 'SchemaTooNewError', stored: 2, supported: 1 });
  expect(store.workspace.getTask(trashed.id)).toBeDefined();
});

test('storage that is not there stops the start before any store attaches', async () => {
  const { store, startup } = await start();
  vi.stubGlobal('indexedDB', undefined);
  await expect(startup.bootstrap()).rejects.toMatchObject({ key: 'local-storage-is-not-available-in-this-browser' });
  await expect(store.rootPersistenceBarrier()).rejects.toMatchObject({ key: 'storage-did-not-open' });
});

test('expired trashed tasks are purged and finished branches archived at start', async () => {
  let { store, startup } = await start();
  await store.initRootPersistence();
  const expired = store.workspace.createTask({ title: 'expired', deletedAt: ago(31 * DAY_MS) });
  const recent = store.workspace.createTask({ title: 'recent', deletedAt: ago(29 * DAY_MS) });
  const finished = store.workspace.createTask({ title: 'finished', status: 'done', completedAt: ago(2 * DAY_MS) });
  await store.rootPersistenceBarrier();
  ({ store, startup } = await start());
  await startup.bootstrap();
  expect(store.workspace.getTask(expired.id)).toBeUndefined();
  expect(store.workspace.getTask(recent.id)).toBeDefined();
  expect(store.workspace.getTask(finished.id)?.archivedAt).toBeDefined();
});

test('finished branches are archived again every 4 hours and whenever the interface becomes visible', async () => {
  const page = Object.assign(new EventTarget(), { visibilityState: 'hidden', documentElement: { lang: '' } });
  vi.stubGlobal('document', page);
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
  const { store, startup } = await start();
  await startup.bootstrap();
  const archived = (id: string) => store.workspace.getTask(id)?.archivedAt !== undefined;

  // Finished 23 hours ago: not yet old enough at start, old enough after the next 4-hour round.
  const byTimer = store.workspace.createTask({ title: 'timer', status: 'done', completedAt: ago(23 * 3_600_000) });
  await vi.advanceTimersByTimeAsync(ARCHIVE_INTERVAL_MS - 1);
  expect(archived(byTimer.id)).toBe(false);
  await vi.advanceTimersByTimeAsync(1);
  expect(archived(byTimer.id)).toBe(true);

  const byVisibility = store.workspace.createTask({ title: 'visible', status: 'done', completedAt: ago(25 * 3_600_000) });
  page.dispatchEvent(new Event('visibilitychange'));
  expect(archived(byVisibility.id)).toBe(false);
  page.visibilityState = 'visible';
  page.dispatchEvent(new Event('visibilitychange'));
  expect(archived(byVisibility.id)).toBe(true);
});

test('the persistence request is made without holding up the start', async () => {
  const persist = vi.fn(() => new Promise<boolean>(() => {}));
  vi.stubGlobal('navigator', { storage: { persisted: async () => false, persist } });
  const { startup } = await start();
  await startup.bootstrap();
  await vi.waitFor(() => expect(persist).toHaveBeenCalledTimes(1));
});

test('start-up loads the text index and indexes a note that has no entry yet', async () => {
  let { store, startup } = await start();
  await startup.bootstrap();
  const note = store.workspace.createNote({ title: 'Arrived' });
  await store.withNoteBody(note.id, (text) => text.insert(0, 'Arrived from elsewhere'));
  await store.rootPersistenceBarrier();
  ({ store, startup } = await start());
  const index = await import('./search');
  expect(index.indexedText(note.id)).toBe('');
  await startup.bootstrap();
  expect(index.indexedText(note.id)).toBe('Arrived from elsewhere');
  await index.closeSearchIndex();
});

test('the text index is read once the root document has loaded, and what it holds is in memory once started', async () => {
  let { store, startup } = await start();
  await startup.bootstrap();
  const note = store.workspace.createNote({ title: 'kept' });
  await (await import('./search')).putText(note.id, 'text stored before this start');
  await store.rootPersistenceBarrier();
  ({ store, startup } = await start());
  const steps: string[] = [];
  const open = indexedDB.open.bind(indexedDB);
  vi.spyOn(indexedDB, 'open').mockImplementation((name, version) => {
    steps.push(`open ${name}`);
    return open(name, version);
  });
  store.workspace.doc.once('afterTransaction', () => steps.push('root loaded'));
  await startup.bootstrap();
  expect(steps.indexOf('root loaded')).toBeGreaterThanOrEqual(0);
  expect(steps.indexOf(`open ${store.SEARCH_DB}`)).toBeGreaterThan(steps.indexOf('root loaded'));
  expect((await import('./search')).indexedText(note.id)).toBe('text stored before this start');
});
