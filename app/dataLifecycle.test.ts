// Operations across every storage layer: notes with their bodies, purges, deleting and locking a
// space, and the quarantine purges, over fake IndexedDB. A restart is the modules loaded anew.
import { describe, expect, test, vi } from 'vitest';
import * as Y from 'yjs';
import { sealSpace } from '../core/crypto';
import { useAppProcess } from './testing/appProcess';
import { databaseNames, holdDatabase } from './testing/indexedDB';

// Every seal and unlock derives keys for about a second on a loaded machine.
vi.setConfig({ testTimeout: 30_000 });

const OTHER = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
const LATER = Date.parse('2030-01-01T00:00:00.000Z');
const app = useAppProcess();

async function start(spaceId?: string) {
  if (spaceId) localStorage.setItem('zeku:activeSpace', spaceId);
  const loaded = await app.load();
  const restarts: string[] = [];
  (await import('./restart')).setRestartHandler(() => restarts.push(localStorage.getItem('zeku:activeSpace') ?? ''));
  const lifecycle = await import('./dataLifecycle');
  const spaces = await import('./spaces');
  const keys = await import('./crypto/spaceKeys');
  await loaded.store.initRootPersistence();
  await loaded.index.loadSearchIndex();
  return { ...loaded, lifecycle, spaces, keys, restarts };
}

/** Two spaces, each with a note, so deletion can be checked for taking exactly one space's data. */
async function twoSpaces() {
  let process = await start();
  process.spaces.initialiseFirstSpace('Home');
  process.spaces.adoptSpace(OTHER, 'Work');
  const home = await process.lifecycle.createNoteWithBody('# Home note\n\nkitchen');
  process = await start(OTHER);
  const work = await process.lifecycle.createNoteWithBody('# Work note\n\noffice');
  await process.store.rootPersistenceBarrier();
  return { home, work };
}

describe('notes with bodies', () => {
  test('the text is on disk after a restart and in the search index at once', async () => {
    let process = await start();
    const note = await process.lifecycle.createNoteWithBody('---\ntags: [garden]\n---\n# Roses\n\nprune in March');
    expect(note).toMatchObject({ title: 'Roses', tags: ['garden'] });
    expect(process.index.indexedText(note.id)).toContain('prune in March');
    await process.store.rootPersistenceBarrier();
    process = await start();
    expect(process.store.workspace.getNote(note.id)?.title).toBe('Roses');
    expect(await process.store.withNoteBody(note.id, (text) => text.toString())).toContain('prune in March');
  });

  test('a body that already has text is never written into', async () => {
    const process = await start();
    const first = await process.lifecycle.createNoteWithBody('# Welcome\n', { id: '01HZY3K8J2Q4V5W6X7Y8Z9A0BE' });
    const again = await process.lifecycle.createNoteWithBody('# Welcome\n', { id: first.id });
    expect(again.id).toBe(first.id);
    expect(await process.store.withNoteBody(first.id, (text) => text.toString())).toBe('# Welcome\n');
  });

  test('two devices writing the same starter text identically merge into one copy; later edits are their own', async () => {
    const { writeIdentically, SEED_CLIENT_ID } = await import('./dataLifecycle');
    const [a, b] = [new Y.Doc(), new Y.Doc()];
    const ownA = a.clientID;
    writeIdentically(a.getText('md'), 'Hello');
    writeIdentically(b.getText('md'), 'Hello');
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b));
    expect(a.getText('md').toString()).toBe('Hello');
    expect(a.clientID).toBe(ownA);
    a.getText('md').insert(5, '!');
    expect([...Y.decodeStateVector(Y.encodeStateVector(a)).keys()].sort()).toEqual([SEED_CLIENT_ID, ownA].sort());
  });
});

describe('purging notes', () => {
  test('a published note whose revocation fails is blocked; "anyway" deletes it everywhere and queues the slug', async () => {
    const process = await start();
    const queued: string[] = [];
    process.lifecycle.installLifecyclePorts({
      revokePublication: () => Promise.reject(new Error('')),
      queueRevocation: (slug) => queued.push(slug),
    });
    const note = await process.lifecycle.createNoteWithBody('# Public\n\ntext');
    process.store.workspace.updateNote(note.id, { published: { slug: 'pub-1', publishedAt: note.created, updatedAt: note.created, contentHash: 'h' } });
    expect(await process.lifecycle.purgeNoteCompletely(note.id)).toBe(false);
    expect(process.lifecycle.purgeBlock()).toEqual({ noteId: note.id, title: 'Public', reason: 'The publishing server is unavailable.' });
    expect(process.store.workspace.getNote(note.id)).toBeDefined();
    expect(await databaseNames()).toContain(`zeku:note:${note.id}`);

    expect(await process.lifecycle.purgeNoteCompletely(note.id, { force: true })).toBe(true);
    expect(queued).toEqual(['pub-1']);
    expect(process.store.workspace.getNote(note.id)).toBeUndefined();
    expect(process.index.hasIndexedText(note.id)).toBe(false);
    expect(await databaseNames()).not.toContain(`zeku:note:${note.id}`);
  });

  test('the start-up purge removes expired notes from every layer and keeps a published one it cannot revoke', async () => {
    const process = await start();
    process.lifecycle.installLifecyclePorts({ revokePublication: () => Promise.reject(new Error('offline')) });
    const old = await process.lifecycle.createNoteWithBody('# Old\n\ngone');
    const older = await process.lifecycle.createNoteWithBody('# Older\n\ngone too');
    const published = await process.lifecycle.createNoteWithBody('# Shared\n\nstays');
    const recent = await process.lifecycle.createNoteWithBody('# Recent\n\nstays too');
    process.store.workspace.updateNote(published.id, { published: { slug: 's', publishedAt: old.created, updatedAt: old.created, contentHash: 'h' } });
    for (const id of [old.id, older.id, published.id]) process.store.workspace.updateNote(id, { deletedAt: '2020-01-01T00:00:00.000Z' });
    process.store.workspace.trashNote(recent.id);
    await process.lifecycle.purgeExpiredNoteData();
    const gone = [old.id, older.id];
    expect(gone.map((id) => [process.store.workspace.getNote(id), process.index.hasIndexedText(id)])).toEqual(gone.map(() => [undefined, false]));
    const names = await databaseNames();
    for (const id of gone) expect(names).not.toContain(`zeku:note:${id}`);
    expect(names).toEqual(expect.arrayContaining([`zeku:note:${published.id}`, `zeku:note:${recent.id}`]));
    expect(process.store.workspace.getNote(published.id)).toBeDefined();
    expect(process.store.workspace.getNote(recent.id)).toBeDefined();
    // Their index entries are gone from the store too, not only from memory.
    await process.store.rootPersistenceBarrier();
    const again = await start();
    expect(gone.map((id) => again.index.hasIndexedText(id))).toEqual([false, false]);
    expect(again.index.indexedText(recent.id)).toContain('stays too');
  });
});

describe('deleting a space', () => {
  test('the active space goes with every database it had and none of the other space; then the program restarts', async () => {
    const { home } = await twoSpaces();
    const process = await start(OTHER);
    const before = await databaseNames();
    expect(before.filter((name) => name.startsWith(`zeku:${OTHER}`)).length).toBe(3);
    expect(await process.lifecycle.deleteSpaceCompletely(OTHER)).toBe(true);
    expect(await databaseNames()).toEqual(['zeku:default', 'zeku:keys', `zeku:note:${home.id}`, 'zeku:search'].sort());
    expect(process.spaces.listSpaces().map((space) => space.id)).toEqual(['default']);
    expect(process.restarts).toEqual(['default']);
    // Its own stores were closed first, not torn from under it: no read-only screen before the restart.
    expect((await import('./storageHealth')).storageFailure()).toBeNull();
  });

  test('a database held by another window stops the deletion with the registry, the envelope and the data kept', async () => {
    await twoSpaces();
    const process = await start('default');
    await process.keys.saveSpaceEnvelope(OTHER, (await sealSpace('an unused password')).envelope);
    const held = await holdDatabase(`zeku:${OTHER}:search`);
    await expect(process.lifecycle.deleteSpaceCompletely(OTHER)).rejects.toThrow('Close other Zeku tabs and press “Try again”.');
    held.close();
    expect(process.spaces.listSpaces().map((space) => space.id)).toEqual(['default', OTHER]);
    expect(process.keys.isSpaceLocked(OTHER)).toBe(true);
    expect(process.restarts).toEqual([]);
    expect(await process.lifecycle.deleteSpaceCompletely(OTHER)).toBe(true);
    expect((await databaseNames()).some((name) => name.includes(OTHER))).toBe(false);
    expect(process.keys.isSpaceLocked(OTHER)).toBe(false);
  });

  test.each([
    ['the active space', OTHER],
    ['another space', 'default'],
  ])('deleting %s forgets its sync cursors and every receipt, and keeps the other space\'s cursors', async (_case, active) => {
    const { home, work } = await twoSpaces();
    const clocks = 'zeku:syncClocks:v2:0123456789abcdef';
    localStorage.setItem(clocks, JSON.stringify({ [`${OTHER}/root`]: 5, [`${OTHER}/note:${work.id}`]: 3, 'default/root': 7, [`default/note:${home.id}`]: 2 }));
    localStorage.setItem('zeku:syncReceipt:00ff', JSON.stringify({ digest: 'ab', clock: 3 }));
    const process = await start(active);
    expect(await process.lifecycle.deleteSpaceCompletely(OTHER)).toBe(true);
    expect(JSON.parse(localStorage.getItem(clocks)!)).toEqual({ 'default/root': 7, [`default/note:${home.id}`]: 2 });
    expect(localStorage.getItem('zeku:syncReceipt:00ff')).toBeNull();
  });

  test('the last space is never deleted', async () => {
    const process = await start();
    process.spaces.initialiseFirstSpace('Only');
    expect(await process.lifecycle.deleteSpaceCompletely('default')).toBe(false);
    expect(await databaseNames()).toContain('zeku:default');
  });

  test('an account that cannot finish its part refuses the deletion and nothing local changes', async () => {
    await twoSpaces();
    const process = await start('default');
    process.lifecycle.installLifecyclePorts({ deleteFromAccount: async () => 'refused' });
    expect(await process.lifecycle.deleteSpaceCompletely(OTHER)).toBe(false);
    expect(process.spaces.listSpaces()).toHaveLength(2);
    expect((await databaseNames()).filter((name) => name.includes(OTHER))).toHaveLength(3);
  });
});

describe('deleting a space and sync', () => {
  test.each([
    ['the open space', OTHER],
    ['a space that is not open', 'default'],
  ])('deleting %s forgets its sync positions and every receipt, and keeps the other space’s', async (_, active) => {
    const { work } = await twoSpaces();
    const process = await start(active);
    const cursors = await import('./sync/cursors');
    const key = cursors.syncClockStorageKey('ws://server', 'token');
    cursors.writeClocks(key, { [`${OTHER}/root`]: 40, [`${OTHER}/note:${work.id}`]: 12, 'default/root': 7 });
    localStorage.setItem('zeku:syncReceipt:abc', '{}');
    expect(await process.lifecycle.deleteSpaceCompletely(OTHER)).toBe(true);
    expect(cursors.readClocks(key)).toEqual({ 'default/root': 7 });
    expect(localStorage.getItem('zeku:syncReceipt:abc')).toBeNull();
  });
});

describe('locking a space', () => {
  test('plain databases go first, the envelope after them, then a restart; the locked space opens with its key', async () => {
    let process = await start();
    process.spaces.initialiseFirstSpace('Home');
    process.store.workspace.meta.set('touched', true);
    await process.store.rootPersistenceBarrier();
    const sealed = await sealSpace('the new space password');
    const order: string[] = [];
    const deleting = vi.spyOn(indexedDB, 'deleteDatabase');
    deleting.mockImplementation(function (this: IDBFactory, name: string) {
      order.push(`delete ${name} (locked: ${localStorage.getItem('zeku:spaceKeys') !== null})`);
      return IDBFactory.prototype.deleteDatabase.call(this, name);
    });
    await process.lifecycle.lockSpaceAndRestart(sealed.envelope);
    deleting.mockRestore();
    expect(order).toEqual(['delete zeku:default (locked: false)', 'delete zeku:search (locked: false)']);
    expect(process.keys.isSpaceLocked('default')).toBe(true);
    expect(process.restarts).toEqual(['default']);
    expect(await databaseNames()).toEqual(['zeku:keys']);

    localStorage.setItem('zeku:activeSpace', 'default');
    const next = await app.load();
    (await import('./crypto/spaceKeys')).rememberKey('default', sealed.masterKey);
    await next.store.initRootPersistence();
    expect(next.store.workspace.meta.get('touched')).toBeUndefined();
  });

  // A kill between the steps must leave an empty unlocked space, never an envelope over plain data.
  test('a deletion that fails leaves no envelope and no restart', async () => {
    const process = await start();
    process.spaces.initialiseFirstSpace('Home');
    await process.store.rootPersistenceBarrier();
    const held = await holdDatabase('zeku:default');
    await expect(process.lifecycle.lockSpaceAndRestart((await sealSpace('the new space password')).envelope)).rejects.toThrow('Close other Zeku tabs');
    held.close();
    expect(process.keys.isSpaceLocked('default')).toBe(false);
    expect(process.restarts).toEqual([]);
  });
});

describe('a failure after the stores were closed', () => {
  // Both operations close every store of this window before their deletions; a deletion blocked
  // then must not leave a window that looks normal and saves nothing.
  test.each([
    [
      'locking the space',
      'default',
      async (process: Awaited<ReturnType<typeof start>>) => process.lifecycle.lockSpaceAndRestart((await sealSpace('the new space password')).envelope),
      'The space was not locked: Close other Zeku tabs',
    ],
    ['deleting the active space', OTHER, (process: Awaited<ReturnType<typeof start>>) => process.lifecycle.deleteSpaceCompletely(OTHER), 'The space was not deleted: Close other Zeku tabs'],
  ] as const)('%s, blocked by another window, turns the window read-only with the reason', async (_, active, operation, reason) => {
    await twoSpaces();
    const process = await start(active);
    const held = await holdDatabase(active === 'default' ? 'zeku:default' : `zeku:${OTHER}`);
    const health = await import('./storageHealth');
    await expect(operation(process)).rejects.toThrow('Close other Zeku tabs');
    held.close();
    expect(health.storageFailure()).toMatchObject({ scope: { kind: 'root' } });
    expect(health.storageFailure()?.message).toContain(reason);
    expect(process.restarts).toEqual([]);
  });

  test('refusing to delete the last space closes nothing: later edits are saved', async () => {
    const process = await start();
    process.spaces.initialiseFirstSpace('Only');
    expect(await process.lifecycle.deleteSpaceCompletely('default')).toBe(false);
    const note = await process.lifecycle.createNoteWithBody('# After\n\nstill saved');
    await process.store.rootPersistenceBarrier();
    expect((await import('./storageHealth')).storageFailure()).toBeNull();
    const next = await start();
    expect(next.store.workspace.getNote(note.id)?.title).toBe('After');
  });
});

describe('quarantine purges', () => {
  async function quarantined() {
    await twoSpaces();
    const process = await start('default');
    await process.keys.saveSpaceEnvelope(OTHER, (await sealSpace('an unused password')).envelope);
    process.spaces.quarantineSpace(OTHER, LATER);
    return process;
  }

  test('an expired space blocked by another window keeps everything and goes at a later attempt', async () => {
    const process = await quarantined();
    expect(await process.lifecycle.purgeExpiredQuarantine(LATER + 29 * 86_400_000)).toEqual([]);
    const held = await holdDatabase(`zeku:${OTHER}`);
    expect(await process.lifecycle.purgeExpiredQuarantine(LATER + 30 * 86_400_000)).toEqual([]);
    held.close();
    expect(process.spaces.quarantinedSpaces().map((record) => record.id)).toEqual([OTHER]);
    expect(process.keys.isSpaceLocked(OTHER)).toBe(true);
    expect(await process.lifecycle.purgeExpiredQuarantine(LATER + 30 * 86_400_000)).toEqual([OTHER]);
    expect(process.spaces.quarantinedSpaces()).toEqual([]);
    expect(process.keys.isSpaceLocked(OTHER)).toBe(false);
    expect((await databaseNames()).some((name) => name.includes(OTHER))).toBe(false);
  });

  test('"delete now" purges one record whatever its term, and answers false without a record', async () => {
    const process = await quarantined();
    expect(await process.lifecycle.purgeQuarantinedSpace('01HZY3K8J2Q4V5W6X7Y8Z9A0ZZ')).toBe(false);
    expect(await process.lifecycle.purgeQuarantinedSpace(OTHER)).toBe(true);
    expect((await databaseNames()).some((name) => name.includes(OTHER))).toBe(false);
    expect(await databaseNames()).toContain('zeku:default');
  });
});
