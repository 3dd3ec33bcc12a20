// The one live sync connection of the interface: chosen from the settings (or, later, a cloud
// account), bound to the active space's root document at once and to its note bodies lazily.
// Status subscribers live here, not on a connection, because connections are re-created.
import type * as Y from 'yjs';
import type { Id } from '../../core/ids';
import { spaceKey, isSpaceLocked } from '../crypto/spaceKeys';
import { QuietTimer } from '../quietTimer';
import { putText } from '../search';
import { SPACE_ID, noteBodyLoaded, openNoteBody, rootPersistenceBarrier, setBodySync, workspace } from '../store';
import { SyncConnection, type ConnectionEnvironment, type LazyCreator, type SyncStatus } from './connection';
import { ROOT_SUFFIX, docName, noteSuffix } from './names';
import { readSyncSettings, removeSyncSettings } from './settings';

export type { SyncStatus };

/** The cloud account's part, injected once it exists; without an account every piece does nothing. */
export interface CloudSync {
  readCloudAccount(): { serverUrl: string; token: string } | null;
  checkCloudSession(): Promise<void>;
  saveSpaceDocsToKeyring(spaceId: string, names: readonly string[]): Promise<void>;
}

const NO_CLOUD: CloudSync = {
  readCloudAccount: () => null,
  checkCloudSession: async () => undefined,
  saveSpaceDocsToKeyring: async () => undefined,
};

export const MANIFEST_DELAY_MS = 250;
export const INDEX_DELAY_MS = 400;

let cloud: CloudSync = NO_CLOUD;
let environment: ConnectionEnvironment = {};
let current: SyncConnection | null = null;
let generation = 0;
const statusListeners = new Set<(status: SyncStatus) => void>();
let unbind: (() => void) | null = null;
const noteNames = new Map<Id, string>();

export function setCloudSync(next: CloudSync | null): void {
  cloud = next ?? NO_CLOUD;
}

/** Sockets, timers and fetch for the connections made from now on (tests run them in Node). */
export function setSyncEnvironment(next: ConnectionEnvironment): void {
  environment = next;
}

/** The WebSocket endpoint of an account server: its origin with the sync path. */
export function accountSyncUrl(serverUrl: string): string {
  const url = new URL(serverUrl);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  url.pathname = '/sync';
  url.search = '';
  url.hash = '';
  return url.toString();
}

/** An account always wins over a hand-configured server, and removes the stale setting. */
export function syncTarget(): { url: string; token: string } | null {
  const account = cloud.readCloudAccount();
  const settings = readSyncSettings();
  if (account) {
    if (settings.enabled || settings.url !== '' || settings.token !== '') removeSyncSettings();
    return { url: accountSyncUrl(account.serverUrl), token: account.token };
  }
  if (settings.enabled && settings.url !== '' && settings.token !== '') return { url: settings.url, token: settings.token };
  return null;
}

export function syncStatus(): SyncStatus {
  return current?.status ?? 'off';
}

export function syncReason(): string {
  return current?.reason ?? '';
}

export function subscribeSyncStatus(listener: (status: SyncStatus) => void): () => void {
  statusListeners.add(listener);
  return () => {
    statusListeners.delete(listener);
  };
}

function rebind(): void {
  unbind?.();
  unbind = current ? current.subscribe((status) => notify(status)) : null;
  notify(syncStatus());
}

function notify(status: SyncStatus): void {
  for (const listener of [...statusListeners]) listener(status);
}

export function stopSync(): void {
  generation += 1;
  current?.close();
  current = null;
  rebind();
}

/** Writes arrived text to the search index 400 ms after its last change, once the body has loaded. */
const indexed = new WeakSet<Y.Text>();
function indexArrivedText(id: Id, text: Y.Text, loaded: Promise<void>): void {
  if (indexed.has(text)) return;
  indexed.add(text);
  let ready = false;
  const write = () => {
    if (ready) void putText(id, text.toString()).catch(() => undefined);
  };
  const quiet = new QuietTimer(INDEX_DELAY_MS, write);
  text.observe(() => quiet.poke());
  loaded.then(
    () => {
      ready = true;
      write();
    },
    () => undefined,
  );
}

function bodyCreator(id: Id): LazyCreator {
  return () => {
    const body = openNoteBody(id);
    indexArrivedText(id, body.text, body.loaded);
    return { doc: workspace.noteBody(id), ready: body.loaded, durable: body.durable, loadedNow: () => noteBodyLoaded(id) };
  };
}

async function noteName(id: Id): Promise<string> {
  const known = noteNames.get(id);
  if (known) return known;
  const name = await docName(SPACE_ID, noteSuffix(id));
  noteNames.set(id, name);
  return name;
}

export async function restartSync(): Promise<void> {
  stopSync();
  const mine = generation;
  const target = syncTarget();
  if (!target) return;
  const key = spaceKey(SPACE_ID);
  // A locked space without its key is never synchronised: its names and payloads cannot be sealed.
  if (!key && isSpaceLocked(SPACE_ID)) return;
  const rootName = await docName(SPACE_ID, ROOT_SUFFIX);
  if (mine !== generation) return;
  const connection = new SyncConnection(target.url, target.token, key, environment);
  current = connection;
  connection.attach(workspace.doc, rootName, undefined, rootPersistenceBarrier);

  let manifestTimer: ReturnType<typeof setTimeout> | null = null;
  const scheduleManifest = () => {
    if (manifestTimer) clearTimeout(manifestTimer);
    manifestTimer = setTimeout(() => {
      void (async () => {
        const names = [rootName, ...(await Promise.all(workspace.listNotes().map((note) => noteName(note.id))))];
        await cloud.saveSpaceDocsToKeyring(SPACE_ID, names);
      })().catch(() => undefined);
    }, MANIFEST_DELAY_MS);
  };
  const watchBodies = async () => {
    for (const note of workspace.listNotes()) {
      const name = await noteName(note.id);
      if (current !== connection) return;
      connection.attachLazy(name, bodyCreator(note.id));
    }
  };
  const onRoot = () => {
    if (current !== connection) return;
    void watchBodies();
    scheduleManifest();
  };
  workspace.doc.on('afterTransaction', onRoot);
  connection.onClose(() => {
    workspace.doc.off('afterTransaction', onRoot);
    if (manifestTimer) clearTimeout(manifestTimer);
    setBodySync(null);
  });
  setBodySync({
    attach: (id, doc, loaded, durable, loadedNow) => {
      void noteName(id).then((name) => {
        if (current !== connection) return;
        const attached = connection.attachedDoc(name);
        if (attached === doc) return;
        // Yjs may have replaced the body's document: the old entry goes, the new one comes.
        if (attached) connection.release(name, bodyCreator(id));
        connection.attach(doc, name, loaded, durable, loadedNow);
      });
    },
    release: (id) => {
      const name = noteNames.get(id);
      if (name && current === connection) connection.release(name, bodyCreator(id));
    },
    stop: () => stopSync(),
  });
  await watchBodies();
  scheduleManifest();
  if (cloud.readCloudAccount()) {
    connection.subscribe((status) => {
      if (status === 'denied') void cloud.checkCloudSession().catch(() => undefined);
    });
  }
  if (mine !== generation) return;
  connection.connect();
  rebind();
}

/** A note body opened elsewhere; the store calls this through its hook. */
export function attachNoteToSync(id: Id, doc: Y.Doc, ready: Promise<void>, durable: () => Promise<void>): void {
  void noteName(id).then((name) => current?.attach(doc, name, ready, durable));
}

/** Closing a note never unsubscribes it: a subscription costs next to nothing. */
export function detachNoteFromSync(_id: Id): void {}
