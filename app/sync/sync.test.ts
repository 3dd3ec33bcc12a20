// The live sync module with the real store (fake IndexedDB) and the real server: note bodies
// attached lazily, leases, wiped spaces, the heartbeat of a fresh socket.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { Workspace } from '../../core/workspace';
import { useAppProcess } from '../testing/appProcess';
import { device, nodeSocket, until, type Device } from '../testing/syncDevices';
import { startSyncServer, type RunningServer } from '../testing/syncServer';
import { syncClockStorageKey } from './cursors';

vi.setConfig({ testTimeout: 40_000 });

const app = useAppProcess();
let server: RunningServer;
beforeAll(async () => {
  server = await startSyncServer({ tokens: ['app-token', 'other-token'] });
});
afterAll(async () => {
  await server.cleanup();
});

/** Our process with sync configured, started as bootstrap starts it. */
async function startWithSync() {
  localStorage.setItem('zeku:sync', JSON.stringify({ url: ` ${server.url} `, token: 'app-token ', enabled: true }));
  const { store, index } = await app.start();
  const sync = await import('./sync');
  sync.setSyncEnvironment({ openSocket: (url) => nodeSocket(url) });
  await sync.restartSync();
  await until(() => sync.syncStatus() === 'online');
  return { store, index, sync };
}

/** Another device of the same space, with a workspace of its own. */
function otherDevice(spaceId: string) {
  const workspace = new Workspace(spaceId);
  const root = device(server.url, 'other-token', { name: `${spaceId}/root`, doc: workspace.doc });
  const bodies: Device[] = [];
  return {
    workspace,
    root,
    attachBody(id: string) {
      const body = device(server.url, 'other-token', { name: `${spaceId}/note:${id}`, doc: workspace.noteBody(id) });
      bodies.push(body);
      return body;
    },
    close() {
      root.close();
      for (const body of bodies) body.close();
    },
  };
}

describe('the live sync module', () => {
  it('picks up a note created elsewhere without a restart, and stores its body only once data arrives', async () => {
    const { store, sync } = await startWithSync();
    const other = otherDevice(store.SPACE_ID);
    try {
      const note = other.workspace.createNote({ title: 'From afar' });
      await until(() => store.workspace.getNote(note.id)?.title === 'From afar', 10_000, 'note meta');
      // Subscribed but empty: nothing opened.
      await new Promise((r) => setTimeout(r, 300));
      expect(store.noteBodyStore(note.id)).toBeNull();
      const body = other.attachBody(note.id);
      body.doc.getText('md').insert(0, 'body text from afar');
      await until(() => store.noteBodyLoaded(note.id) && store.workspace.noteText(note.id).toString() === 'body text from afar', 10_000, 'body');
      expect(sync.syncStatus()).toBe('online');
    } finally {
      other.close();
      sync.stopSync();
    }
  });

  it('indexes text that arrives once its body has loaded, and keeps it indexed as more arrives', async () => {
    const { store, index, sync } = await startWithSync();
    const other = otherDevice(store.SPACE_ID);
    try {
      const note = other.workspace.createNote({ title: 'Indexed from afar' });
      const body = other.attachBody(note.id);
      body.doc.getText('md').insert(0, 'quokka arrives');
      await until(() => index.indexedText(note.id) === 'quokka arrives', 10_000, 'indexed');
      expect(index.searchNotes('quokka').map((hit) => hit.id)).toContain(note.id);
      body.doc.getText('md').insert(body.text().length, ' with a wombat');
      await until(() => index.indexedText(note.id) === 'quokka arrives with a wombat', 10_000, 'reindexed');
    } finally {
      other.close();
      sync.stopSync();
    }
    // Written to the index's own store, not only kept in memory.
    localStorage.removeItem('zeku:sync');
    const { index: again } = await app.start();
    await again.loadSearchIndex();
    expect(again.searchNotes('wombat')).toHaveLength(1);
  });

  it("names every document of the space to the account's keyring, debounced, and tries again after a failure", async () => {
    const { store, sync } = await startWithSync();
    const calls: string[][] = [];
    let failNext = false;
    sync.setCloudSync({
      readCloudAccount: () => null,
      checkCloudSession: async () => undefined,
      async saveSpaceDocsToKeyring(spaceId, names) {
        expect(spaceId).toBe(store.SPACE_ID);
        calls.push([...names]);
        if (failNext) {
          failNext = false;
          throw new Error('keyring unreachable');
        }
      },
    });
    try {
      // Whatever the start scheduled has run by now.
      await new Promise((r) => setTimeout(r, 400));
      calls.splice(0);
      failNext = true;
      // Every note of the space, those that arrived from earlier runs on this server included.
      const everyName = () => new Set([`${store.SPACE_ID}/root`, ...store.workspace.listNotes().map((n) => `${store.SPACE_ID}/note:${n.id}`)]);
      store.workspace.createNote({ title: 'one' });
      await until(() => calls.length === 1, 5_000, 'first manifest');
      expect(new Set(calls[0])).toEqual(everyName());
      // A burst of changes is one upload, and the failed one is simply made again with them.
      store.workspace.createNote({ title: 'two' });
      store.workspace.createNote({ title: 'three' });
      await until(() => calls.length === 2, 5_000, 'second manifest');
      await new Promise((r) => setTimeout(r, 400));
      expect(calls).toHaveLength(2);
      expect(new Set(calls[1])).toEqual(everyName());
      expect(calls[1]!.length).toBe(calls[0]!.length + 2);
    } finally {
      sync.setCloudSync(null);
      sync.stopSync();
    }
  });

  it('a lease writes through to the server, and after the lease a remote edit is still stored', async () => {
    const { store, sync } = await startWithSync();
    const other = otherDevice(store.SPACE_ID);
    try {
      const note = store.workspace.createNote({ title: 'Leased' });
      await until(() => other.workspace.getNote(note.id) !== undefined, 10_000, 'meta at other');
      const body = other.attachBody(note.id);
      // The other device's first whole-state upload opens the body here; an editor closing it
      // leaves it lazy again, so the lease below is the only holder.
      await until(() => store.noteBodyStore(note.id) !== null, 10_000, 'opened by the first upload');
      await until(() => body.received.some((m) => m.t === 'ack'), 10_000, "the other's first ack");
      await store.closeNoteBody(note.id);
      await store.withNoteBody(note.id, (text) => {
        text.insert(0, 'written in a lease. ');
      });
      await until(() => body.text() === 'written in a lease. ', 10_000, 'lease edit at other');
      expect(store.noteBodyStore(note.id)).toBeNull();
      // The lease closed the body's store: a remote edit now opens it again and is stored.
      body.doc.getText('md').insert(body.text().length, 'remote after lease.');
      await until(() => store.noteBodyLoaded(note.id) && store.workspace.noteText(note.id).toString().endsWith('remote after lease.'), 30_000, 'reopened');
      await store.noteBodyStore(note.id)!.whenIdle?.();
      const durable = store.openNoteBody(note.id).durable;
      await durable();
    } finally {
      other.close();
      sync.stopSync();
    }
    // A new process without sync reads what the remote edit wrote to the body's store.
    localStorage.removeItem('zeku:sync');
    const { store: again } = await app.start();
    const id = again.workspace.listNotes().find((n) => n.title === 'Leased')!.id;
    expect(await again.withNoteBody(id, (text) => text.toString())).toBe('written in a lease. remote after lease.');
  });

  it('a wiped space forgets its cursors, so the next connection replays in full', async () => {
    const { store, sync } = await startWithSync();
    store.workspace.createNote({ title: 'counted' });
    const key = syncClockStorageKey(server.url, 'app-token');
    const rootName = `${store.SPACE_ID}/root`;
    await until(() => (JSON.parse(localStorage.getItem(key) ?? '{}') as Record<string, number>)[rootName]! > 0, 10_000, 'cursor stored');
    sync.stopSync();
    await store.closeAllPersistence();
    await store.wipeLocalData([]);
    expect((JSON.parse(localStorage.getItem(key) ?? '{}') as Record<string, number>)[rootName]).toBeUndefined();
    expect(Object.keys(localStorage).some((k) => k.startsWith('zeku:syncReceipt:'))).toBe(false);
  });

  it('a wake-up right after connecting keeps the fresh socket', async () => {
    const late = 10 ** 12; // a clock far from zero, as a real one is
    const sent: Array<Record<string, unknown>> = [];
    const a = device(server.url, 'other-token', { name: 'wake/root', env: { now: () => late, openSocket: (url) => nodeSocket(url, undefined, sent) } });
    // The wake-up lands the moment the socket opens, before the server has said anything.
    let afterWake: string | null = null;
    a.connection.subscribe((status) => {
      if (status !== 'online' || afterWake !== null) return;
      a.connection.beat();
      afterWake = a.connection.status;
    });
    try {
      await until(() => afterWake !== null);
      expect(afterWake).toBe('online');
      expect(sent).toContainEqual({ t: 'ping' });
    } finally {
      a.close();
    }
  });

  it('a silent socket is replaced on wake', async () => {
    let now = 10 ** 12;
    const a = device(server.url, 'other-token', { name: 'wake/root', env: { now: () => now } });
    try {
      await until(() => a.connection.status === 'online');
      now += 61_000;
      a.connection.beat();
      expect(a.connection.status).toBe('offline');
      await until(() => a.connection.status === 'online', 10_000, 'replaced');
    } finally {
      a.close();
    }
  });
});

describe('sync switched off', () => {
  it('never opens a socket, though an address and a token are stored', async () => {
    await app.start();
    const sync = await import('./sync');
    let opened = 0;
    sync.setSyncEnvironment({
      openSocket: (url) => {
        opened += 1;
        return nodeSocket(url);
      },
    });
    localStorage.setItem('zeku:sync', JSON.stringify({ url: server.url, token: 'app-token', enabled: false }));
    await sync.restartSync();
    await new Promise((r) => setTimeout(r, 300));
    expect(opened).toBe(0);
    expect(sync.syncStatus()).toBe('off');
    // The same settings switched on do connect: the count above could have seen a socket.
    localStorage.setItem('zeku:sync', JSON.stringify({ url: server.url, token: 'app-token', enabled: true }));
    await sync.restartSync();
    await until(() => sync.syncStatus() === 'online');
    expect(opened).toBe(1);
    sync.stopSync();
  });
});

describe('settings', () => {
  it('reads trimmed, off unless literally true, empty when unreadable', async () => {
    const { readSyncSettings, maskedToken } = await import('./settings');
    await app.load();
    for (const [raw, expected] of [
      [null, { url: '', token: '', enabled: false }],
      ['{broken', { url: '', token: '', enabled: false }],
      ['{"url":" ws://h ","token":" t\\n","enabled":"true"}', { url: 'ws://h', token: 't', enabled: false }],
      ['{"url":"ws://h","token":"t","enabled":true}', { url: 'ws://h', token: 't', enabled: true }],
    ] as const) {
      if (raw === null) localStorage.removeItem('zeku:sync');
      else localStorage.setItem('zeku:sync', raw);
      expect(readSyncSettings()).toEqual(expected);
    }
    expect(maskedToken('correct-horse-battery')).toBe('••••••••tery');
    expect(maskedToken('abc')).toBe('•••');
  });
});
