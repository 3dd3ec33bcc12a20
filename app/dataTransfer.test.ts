// Backups and restores over fake IndexedDB: a restart is the application's modules loaded anew over
// the same databases, a kill is a restart without closing anything first.
import { afterEach, describe, expect, test, vi } from 'vitest';
import * as Y from 'yjs';
import { sealSpace, sealSpaceWithVault } from '../core/crypto';
import { Workspace } from '../core/workspace';
import { useAppProcess } from './testing/appProcess';
import { databaseNames, holdDatabase, refuseCommits } from './testing/indexedDB';

vi.setConfig({ testTimeout: 30_000 });

const app = useAppProcess();

/** A new process over the same databases, with the modules a test needs from it. */
async function restart() {
  const { store, index } = await app.load();
  return {
    store,
    index,
    startup: await import('./bootstrap'),
    transfer: await import('./dataTransfer'),
    storage: await import('./storage'),
    notice: await import('./restoreNotice'),
  };
}

/** Creates a note whose body is on disk, as the editor leaves it. */
async function writeNote(p: Awaited<ReturnType<typeof restart>>, title: string, text: string): Promise<string> {
  const note = p.store.workspace.createNote({ title });
  await p.store.withNoteBody(note.id, async (body) => {
    body.doc!.transact(() => body.insert(0, text));
    await p.store.persistenceBarrier(p.store.noteBodyStore(note.id)!);
  });
  await p.store.rootPersistenceBarrier();
  return note.id;
}

async function texts(p: Awaited<ReturnType<typeof restart>>): Promise<Map<string, string>> {
  const out = new Map<string, string>();
  for (const note of p.store.workspace.listNotes()) out.set(note.title, await p.store.withNoteBody(note.id, (text) => text.toString()));
  return out;
}

/** A started space holding two notes, a project with a task and a subtask. */
async function seeded() {
  const p = await restart();
  await p.startup.bootstrap();
  const ids = [await writeNote(p, 'Alpha', 'alpha body 🙂'), await writeNote(p, 'Beta', 'beta body')];
  const project = p.store.workspace.createProject({ name: 'Plan' });
  const task = p.store.workspace.createTask({ title: 'step', projectId: project.id, status: 'doing' });
  p.store.workspace.createTask({ title: 'substep', parentId: task.id });
  await p.store.rootPersistenceBarrier();
  return { p, ids };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('restore', () => {
  test('a backup restored after changes brings back exactly its content under new identifiers', async () => {
    const { p, ids } = await seeded();
    const backup = await p.transfer.createPortableBackup();
    // Changes after the backup: an edit, a new note, a deleted task.
    await p.store.withNoteBody(ids[0]!, (text) => text.doc!.transact(() => text.insert(0, 'edited ')));
    await writeNote(p, 'Gamma', 'made later');
    p.store.workspace.purgeTask(p.store.workspace.listTasks()[0]!.id);
    await p.store.rootPersistenceBarrier();
    await p.transfer.requestRestoreFromBackup(backup);

    const next = await restart();
    await next.startup.bootstrap();
    const ws = next.store.workspace;
    expect(await texts(next)).toEqual(new Map([['Alpha', 'alpha body 🙂'], ['Beta', 'beta body']]));
    expect(ws.listNotes().some((note) => ids.includes(note.id))).toBe(false);
    const [project] = ws.listProjects();
    expect(ws.listTasks().map((task) => [task.title, task.projectId]).sort()).toEqual([['step', project!.id], ['substep', project!.id]]);
    expect(await next.storage.takePendingRestore()).toBeNull();
    expect(await databaseNames()).not.toContain('zeku:restore');
    // The old bodies' databases are gone with the old notes.
    for (const id of ids) expect(await databaseNames()).not.toContain(`zeku:note:${id}`);
    // The search index holds the restored texts.
    const alpha = ws.listNotes().find((note) => note.title === 'Alpha')!;
    expect(next.index.indexedText(alpha.id)).toBe('alpha body 🙂');
    // Stored too, not only held: the next start reads it instead of opening every body again.
    const [storedIds, storedTexts] = await next.index.readStoredTexts();
    expect(new Map(storedIds.map((id, i) => [id, storedTexts[i]]))).toEqual(
      new Map(ws.listNotes().map((note) => [note.id, next.index.indexedText(note.id)])),
    );
    expect(next.notice.restoreSkippedCount()).toBe(0);

    // And it stays so at the next start: the request is not applied twice.
    const after = await restart();
    await after.startup.bootstrap();
    expect(after.store.workspace.listNotes()).toHaveLength(2);
  });

  test.each([
    ['not JSON', 'the-file-is-not-a-valid-zeku-backup', (text: string) => text.slice(0, 100)],
    ['bad base64', 'the-zeku-backup-file-is-damaged-and-cannot-be-restored', (text: string) => text.replace(/"root":"/, '"root":"!')],
    [
      'a note without its body',
      'the-zeku-backup-file-is-damaged-and-cannot-be-restored',
      (text: string) => {
        const file = JSON.parse(text) as { noteBodies: Record<string, string> };
        const [first] = Object.keys(file.noteBodies);
        delete file.noteBodies[first!];
        return JSON.stringify(file);
      },
    ],
  ])('a damaged file (%s) is refused with its message and nothing is deleted', async (_, key, damage) => {
    const { p } = await seeded();
    const damaged = damage(await p.transfer.createPortableBackup());
    await expect(p.transfer.requestRestoreFromBackup(damaged)).rejects.toMatchObject({ key });
    expect(await p.storage.takePendingRestore()).toBeNull();
    const next = await restart();
    await next.startup.bootstrap();
    expect(await texts(next)).toEqual(new Map([['Alpha', 'alpha body 🙂'], ['Beta', 'beta body']]));
  });

  test('a request damaged on disk stops the start before anything is wiped, and stays', async () => {
    const { p, ids } = await seeded();
    await p.storage.writePendingRestore({ backup: '{"format":"zeku-backup","version":1,"root":"AQIDBAUGBwg=","noteBodies":{}}', previousNoteIds: ids });
    const next = await restart();
    await expect(next.startup.bootstrap()).rejects.toMatchObject({ key: 'the-zeku-backup-file-is-damaged-and-cannot-be-restored' });
    expect(await next.storage.takePendingRestore()).not.toBeNull();
    expect(await databaseNames()).toEqual(expect.arrayContaining(['zeku:default', ...ids.map((id) => `zeku:note:${id}`)]));
  });

  test('a wipe blocked by another window keeps the request, and the next start applies it', async () => {
    const { p } = await seeded();
    const backup = await p.transfer.createPortableBackup();
    await p.transfer.requestRestoreFromBackup(backup);
    const other = await holdDatabase('zeku:search');
    const blocked = await restart();
    await expect(blocked.startup.bootstrap()).rejects.toMatchObject({ key: 'close-other-zeku-tabs-and-press-try-again' });
    expect(await blocked.storage.takePendingRestore()).not.toBeNull();
    other.close();
    const next = await restart();
    await next.startup.bootstrap();
    expect([...(await texts(next)).keys()].sort()).toEqual(['Alpha', 'Beta']);
    expect(await next.storage.takePendingRestore()).toBeNull();
  });

  test.each([
    ['after the wipe', async (p: Awaited<ReturnType<typeof restart>>) => {
      await (await import('./restoreAtStartup')).prepareRestore();
    }],
    ['after the copy, before the request was cleared', async (p: Awaited<ReturnType<typeof restart>>) => {
      const pending = await (await import('./restoreAtStartup')).prepareRestore();
      await p.store.initRootPersistence();
      await p.transfer.applyRestoredBackup(pending!.pending.backup);
      await p.store.rootPersistenceBarrier();
    }],
  ])('a kill %s: the next start finishes the restore, with one copy of everything', async (_, steps) => {
    const { p } = await seeded();
    await p.transfer.requestRestoreFromBackup(await p.transfer.createPortableBackup());
    const killed = await restart();
    await steps(killed);
    const next = await restart();
    await next.startup.bootstrap();
    expect(await texts(next)).toEqual(new Map([['Alpha', 'alpha body 🙂'], ['Beta', 'beta body']]));
    expect(next.store.workspace.listTasks()).toHaveLength(2);
    expect(await next.storage.takePendingRestore()).toBeNull();
  });

  // Each row refuses every commit into one kind of restored database, as on a full disk.
  const undurable: [string, () => (store: IDBObjectStore) => boolean][] = [
    ['body', () => (store) => store.transaction.db.name.startsWith('zeku:note:')],
    [
      'root',
      () => {
        // Only once the emptied root has opened: the probe and the wipe before it must still work.
        performance.clearMarks();
        const opened = () => performance.getEntriesByName('zeku:start:root-loaded').length > 0;
        return (store) => store.transaction.db.name === 'zeku:default' && opened();
      },
    ],
  ];
  test.each(undurable)('a restored %s that does not reach the disk fails the start and keeps the request', async (_kind, refusing) => {
    const { p } = await seeded();
    await p.transfer.requestRestoreFromBackup(await p.transfer.createPortableBackup());
    const failing = await restart();
    const stop = refuseCommitsWhere(refusing());
    await expect(failing.startup.bootstrap()).rejects.toBeDefined();
    stop();
    expect(await failing.storage.takePendingRestore()).not.toBeNull();
    const next = await restart();
    await next.startup.bootstrap();
    expect(await texts(next)).toEqual(new Map([['Alpha', 'alpha body 🙂'], ['Beta', 'beta body']]));
    expect(next.store.workspace.listTasks()).toHaveLength(2);
  });

  test('a restore forgets the space sync positions, so the first sync replays in full', async () => {
    const { p, ids } = await seeded();
    const cursors = await import('./sync/cursors');
    const key = cursors.syncClockStorageKey('ws://server', 'token');
    cursors.writeClocks(key, { 'default/root': 40, [`default/note:${ids[0]}`]: 12, 'other/root': 7 });
    await p.transfer.requestRestoreFromBackup(await p.transfer.createPortableBackup());
    const next = await restart();
    await next.startup.bootstrap();
    expect(cursors.readClocks(key)).toEqual({ 'other/root': 7 });
  });

  test('items that cannot be copied are counted for the notice, which stays until closed', async () => {
    const { p } = await seeded();
    const ws = p.store.workspace;
    const file = JSON.parse(await p.transfer.createPortableBackup()) as { root: string };
    // A file whose task refers to a project it does not hold.
    const source = new Workspace('elsewhere');
    Y.applyUpdate(source.doc, Uint8Array.from(atob(file.root), (c) => c.charCodeAt(0)));
    source.transact(() => source.projects.delete(ws.listProjects()[0]!.id));
    const damaged = JSON.stringify({ ...JSON.parse(await p.transfer.createPortableBackup()), root: btoa(String.fromCharCode(...Y.encodeStateAsUpdate(source.doc))) });
    await p.transfer.requestRestoreFromBackup(damaged);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const next = await restart();
    await next.startup.bootstrap();
    expect(next.notice.restoreSkippedCount()).toBe(2);
    const later = await restart();
    expect(later.notice.restoreSkippedCount()).toBe(2);
    later.notice.reportRestoreSkipped(0);
    expect((await restart()).notice.restoreSkippedCount()).toBe(0);
  });

  test('merging copies a backup into the running space without replacing anything', async () => {
    const { p } = await seeded();
    const backup = await p.transfer.createPortableBackup();
    expect(await p.transfer.mergePortableBackup(backup)).toBe(0);
    expect(p.store.workspace.listNotes()).toHaveLength(4);
  });
});

/** Refuses at commit every write whose object store `pick` chooses; returns the function that stops it. */
function refuseCommitsWhere(pick: (store: IDBObjectStore) => boolean): () => void {
  const prototype = (globalThis as unknown as { IDBObjectStore: { prototype: IDBObjectStore } }).IDBObjectStore.prototype;
  const original = prototype.add;
  let current: IDBObjectStore | null = null;
  prototype.add = function (this: IDBObjectStore, ...args: [unknown, IDBValidKey?]) {
    current = this;
    return original.apply(this, args);
  };
  const stopRefusing = refuseCommits('add', () => current !== null && pick(current));
  return () => {
    stopRefusing();
    prototype.add = original;
  };
}

const SECOND = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
const THIRD = '01HZY3K8J2Q4V5W6X7Y8Z9A0BD';

/** Writes a space's notes straight into its databases, as that space's own run would have. */
async function writeSpace(spaceId: string, key: CryptoKey | null, notes: Record<string, string>) {
  const { PlainPersistence } = await import('./plainPersistence');
  const { EncryptedPersistence } = await import('./crypto/encryptedPersistence');
  const { rootDatabaseName, noteDatabaseName } = await import('./spaces');
  const { persistenceBarrier, providerLoaded } = await import('./store');
  const open = async (name: string, doc: Y.Doc) => {
    const store = key ? new EncryptedPersistence(name, doc, key) : new PlainPersistence(name, doc);
    await providerLoaded(store);
    return store;
  };
  const ws = new Workspace(spaceId);
  const root = await open(rootDatabaseName(spaceId), ws.doc);
  for (const [title, text] of Object.entries(notes)) {
    const note = ws.createNote({ title });
    const body = ws.noteBody(note.id);
    const store = await open(noteDatabaseName(spaceId, note.id), body);
    body.getText('md').insert(0, text);
    await persistenceBarrier(store);
    await store.destroy();
  }
  await persistenceBarrier(root);
  await root.destroy();
}

describe('installation backup', () => {
  /** A vault installation: the first space active and open, a second vault space, a third under its own password. */
  async function vaultInstallation() {
    const vault = await sealSpace('vault password of some length');
    const [first, second] = [await sealSpaceWithVault(vault.masterKey), await sealSpaceWithVault(vault.masterKey)];
    const keys = await import('./crypto/spaceKeys');
    const localVault = await import('./crypto/localVault');
    const spaces = await import('./spaces');
    await localVault.writeLocalVault(vault.envelope);
    await keys.saveSpaceEnvelope('default', first.envelope);
    await keys.saveSpaceEnvelope(SECOND, second.envelope);
    // Any password envelope will do for a space whose key is simply not in memory.
    await keys.saveSpaceEnvelope(THIRD, vault.envelope);
    spaces.initialiseFirstSpace('Home');
    spaces.adoptSpace(SECOND, 'Work');
    await writeSpace(SECOND, second.masterKey, { 'Work note': 'work text' });
    return { vault, first, second };
  }

  test.each([
    ['every space readable', false],
    ['a locked space left out', true],
  ])('with %s, a note created while the backup runs fails it rather than leaving a body out', async (_, withLocked) => {
    const spaces = await import('./spaces');
    spaces.initialiseFirstSpace('Home');
    spaces.adoptSpace(SECOND, 'Work');
    await writeSpace(SECOND, null, { 'Work note': 'work text' });
    if (withLocked) {
      spaces.adoptSpace(THIRD, 'Private');
      await (await import('./crypto/spaceKeys')).saveSpaceEnvelope(THIRD, (await sealSpace('a password nobody typed')).envelope);
    }
    const p = await restart();
    await p.startup.bootstrap();
    await writeNote(p, 'Home note', 'home text');
    const backup = p.transfer.createInstallationBackup();
    // After the bodies were listed, before the root is encoded.
    p.store.workspace.createNote({ title: 'Racing' });
    await expect(backup).rejects.toMatchObject({ key: 'the-zeku-backup-file-is-damaged-and-cannot-be-restored' });
  });

  test('vault spaces are read with the vault key for the backup alone; a password space is named as missing', async () => {
    const { vault, first } = await vaultInstallation();
    (await import('./spaces')).adoptSpace(THIRD, 'Private');
    const p = await restart();
    const keys = await import('./crypto/spaceKeys');
    (await import('./crypto/localVault')).rememberVaultKey(vault.masterKey);
    keys.rememberKey('default', first.masterKey);
    await p.startup.bootstrap();
    await writeNote(p, 'Home note', 'home text');

    const backup = await p.transfer.createInstallationBackup();
    const file = JSON.parse(backup.text) as { spaces: { id: string; name: string }[]; skipped: unknown[] };
    expect(file.spaces.map((space) => space.name)).toEqual(['Home', 'Work']);
    expect(file.skipped).toEqual([{ id: THIRD, name: 'Private', reason: 'locked' }]);
    // The second space stays locked for the rest of the run: its key was never remembered.
    expect(keys.spaceKey(SECOND)).toBeNull();
    await expect(p.transfer.completeInstallationBackup()).rejects.toThrow('The backup could not read these spaces: Private. Unlock them and try again');
  });

  test('with every space readable the file is complete, and restoring it puts all of them into the active space', async () => {
    const { vault, first } = await vaultInstallation();
    const p = await restart();
    (await import('./crypto/localVault')).rememberVaultKey(vault.masterKey);
    (await import('./crypto/spaceKeys')).rememberKey('default', first.masterKey);
    await p.startup.bootstrap();
    await writeNote(p, 'Home note', 'home text');
    const text = await p.transfer.completeInstallationBackup();
    expect((JSON.parse(text) as { version: number }).version).toBe(2);
    await p.transfer.requestRestoreFromBackup(text);

    const next = await restart();
    (await import('./crypto/spaceKeys')).rememberKey('default', first.masterKey);
    await next.startup.bootstrap();
    expect(await texts(next)).toEqual(new Map([['Home note', 'home text'], ['Work note', 'work text']]));
  });

  test('a plain space that does not open is listed as unreadable, never left out silently', async () => {
    const spaces = await import('./spaces');
    spaces.initialiseFirstSpace('Home');
    spaces.adoptSpace(SECOND, 'Broken');
    await writeSpace(SECOND, null, { 'Kept': 'kept text' });
    const p = await restart();
    await p.startup.bootstrap();
    let backup = await p.transfer.createInstallationBackup();
    expect((JSON.parse(backup.text) as { spaces: unknown[] }).spaces).toHaveLength(2);
    expect(backup.skipped).toEqual([]);
    // Its root database now has the encrypted store's layout, and it has no envelope: unreadable.
    const { deleteDatabase } = await import('./storage');
    await deleteDatabase(`zeku:${SECOND}`, true);
    const { EncryptedPersistence } = await import('./crypto/encryptedPersistence');
    const key = (await sealSpaceWithVault((await sealSpace('another password here')).masterKey)).masterKey;
    const store = new EncryptedPersistence(`zeku:${SECOND}`, new Y.Doc(), key);
    await store.ready;
    await store.destroy();
    backup = await p.transfer.createInstallationBackup();
    expect(backup.skipped).toEqual([{ id: SECOND, name: 'Broken', reason: 'unreadable' }]);
  });
});

/**
 * A space using every field of every record kind: projects in every state, notes in every state
 * with their bodies, tasks at every depth (a root, its subtask, a cycle with its iteration), each on
 * the board and in the calendar with its own order keys.
 */
async function everyField(p: Awaited<ReturnType<typeof restart>>) {
  const ws = p.store.workspace;
  const work = ws.createProject({ name: 'Work', color: 'mist-teal', order: 3072, group: 'Jobs' });
  const shelved = ws.createProject({ name: 'Shelved', color: 'mist-rose', order: 4096 });
  const binned = ws.createProject({ name: 'Binned', color: 'mist-amber', order: 5120, group: 'Old' });
  const day = { due: '2026-12-24', calendarOrder: 1536 };
  const board = { onBoard: true as const };
  const root = ws.createTask({
    title: 'root', projectId: work.id, status: 'doing', prevStatus: 'todo', order: 2048, created: '2026-01-02T03:04:05.006Z',
    ...day, ...board, kanbanOrder: 7168,
  });
  ws.createTask({ title: 'sub to do', parentId: root.id, status: 'todo', order: 1024, due: '2026-12-25', calendarOrder: 512, ...board, kanbanOrder: 3072 });
  ws.createTask({
    title: 'sub done', parentId: root.id, status: 'done', prevStatus: 'doing', completedAt: '2026-12-01T08:00:00.000Z', order: 2048,
    ...board, kanbanOrder: 1024,
  });
  const cycle = ws.createTask({ title: 'cycle', kind: 'cycle', cycle: { label: 'Lap', count: 3 }, order: 4096, ...board, kanbanOrder: 2048 });
  ws.createTask({ title: 'Lap 1', kind: 'iteration', parentId: cycle.id, order: 1024, due: '2026-12-26', calendarOrder: 256, ...board, kanbanOrder: 4096 });
  ws.createTask({ title: 'shelved task', projectId: shelved.id, order: 1024 });
  const binnedTask = ws.createTask({ title: 'binned task', projectId: binned.id, order: 2048 });
  const archivedTask = ws.createTask({ title: 'archived', status: 'done', order: 8192 });
  const trashedTask = ws.createTask({ title: 'trashed', order: 9216, due: '2026-12-27' });
  ws.updateTask(archivedTask.id, { archivedAt: '2026-12-02T00:00:00.000Z' });
  ws.trashTask(trashedTask.id);
  ws.archiveProject(shelved.id);
  ws.trashProject(binned.id);
  expect(ws.getTask(binnedTask.id)?.deletedAt).toBeDefined();

  const pinned = await writeNote(p, 'Pinned', '# Pinned\nbody with #tag/deep');
  ws.updateNote(pinned, { tags: ['tag/deep'], pinned: true, pinOrder: 512, openAtEnd: true, typewriter: true, linkedTaskId: root.id });
  const archived = await writeNote(p, 'Archived', 'archived body');
  ws.archiveNote(archived);
  const trashed = await writeNote(p, 'Trashed', 'trashed body');
  ws.trashNote(trashed);
  await p.store.rootPersistenceBarrier();
}

type AnyRecord = { id: string; updated?: string; deletedAt?: string; [field: string]: unknown };

/**
 * A record as a restored copy must show it: identifiers and references through the map, the
 * update time dropped (a copy is written now) and a deletion time only as present (a recovered
 * trash item gets a fresh retention window).
 */
function comparable(record: AnyRecord, newId: (id: string) => string, key: (record: AnyRecord) => string) {
  const { id: _id, updated: _updated, deletedAt, ...fields } = record;
  for (const reference of ['parentId', 'projectId', 'linkedTaskId'] as const) {
    if (typeof fields[reference] === 'string') fields[reference] = newId(fields[reference] as string);
  }
  return { key: key(record), ...fields, trashed: deletedAt !== undefined };
}

describe('backup round trip', () => {
  test('every field of every record comes back, at every depth, the board and the calendar included', async () => {
    const p = await restart();
    await p.startup.bootstrap();
    await everyField(p);
    const before = p.store.workspace;
    const notesBefore = before.listNotes(), tasksBefore = before.listTasks(), projectsBefore = before.listProjects();
    const bodiesBefore = await texts(p);
    await p.transfer.requestRestoreFromBackup(await p.transfer.createPortableBackup());

    const next = await restart();
    await next.startup.bootstrap();
    const after = next.store.workspace;
    // Every record is matched by its title or name, which the fixture keeps unique.
    const title = (record: AnyRecord) => String(record.title ?? record.name);
    const oldToNew = new Map<string, string>();
    const records = (list: readonly object[]) => list as unknown as readonly AnyRecord[];
    const lists = [
      [records(projectsBefore), records(after.listProjects())],
      [records(notesBefore), records(after.listNotes())],
      [records(tasksBefore), records(after.listTasks())],
    ] as const;
    for (const [old, copies] of lists) {
      expect(copies).toHaveLength(old.length);
      for (const record of old) {
        const copy = copies.find((candidate) => title(candidate) === title(record));
        expect(copy, title(record)).toBeDefined();
        expect(copy!.id).not.toBe(record.id);
        oldToNew.set(record.id, copy!.id);
      }
    }
    const newId = (id: string) => oldToNew.get(id) ?? `missing ${id}`;
    for (const [old, copies] of lists) {
      const expected = old.map((record) => comparable(record, newId, title));
      // A publication and the old identifiers stay behind by design; nothing else may.
      const restored = copies.map((record) => comparable(record, (id) => id, title));
      const byKey = (a: { key: string }, b: { key: string }) => a.key.localeCompare(b.key);
      expect(restored.sort(byKey)).toEqual(expected.sort(byKey));
    }
    expect(await texts(next)).toEqual(bodiesBefore);
    // What the board shows: the subtasks and the iteration keep their cards.
    expect(after.kanbanTasks().map((task) => task.title).sort()).toEqual(['Lap 1', 'cycle', 'root', 'sub done', 'sub to do']);

    // And at the start after that, whatever runs at every start leaves them in place.
    const later = await restart();
    await later.startup.bootstrap();
    expect(later.store.workspace.kanbanTasks().map((task) => task.title).sort()).toEqual(['Lap 1', 'cycle', 'root', 'sub done', 'sub to do']);
  });
});
