// One live sync connection: a second persistence provider beside the device's own store. It keeps
// per-document catch-up cursors, acknowledges nothing it has not durably stored, folds the server's
// journal, detects dead sockets, reconnects with back-off and reports a status.
import * as Y from 'yjs';
import { decryptPayload, encryptPayload, fromBase64, toBase64 } from '../../core/crypto';
import { advancedClock, lowerDamageFloor } from '../../protocol/cursor';
import { BACKGROUND_FOLD_LIMIT, SNAPSHOT_EVERY, heavyJournal, shouldFold } from '../../protocol/fold';
import { pack, unpack } from '../../protocol/frame';
import {
  ACCOUNT_FULL,
  HEALTH_PATH,
  LEGACY_UNKNOWN_MESSAGE,
  TOKEN_PARAM,
  UPDATE_TOO_LARGE,
  parseServerMessage,
  type ClientMessage,
  type Clock,
  type ServerMessage,
} from '../../protocol/messages';
import { rememberAcceptance, stateReceipt, wasAccepted, type StateReceipt } from '../../protocol/receipts';
import { tr } from '../i18n';
import { readClocks, readUnsent, syncClockStorageKey, unsentStorageKey, writeClocks, writeUnsent } from './cursors';

export type SyncStatus = 'off' | 'connecting' | 'online' | 'offline' | 'denied' | 'unreachable' | 'refused';

/** Transaction origin of updates applied from the server, so they are never sent back. */
export const REMOTE_ORIGIN = 'zeku-sync-remote';
export const HEARTBEAT_MS = 25_000;
export const SILENT_SOCKET_MS = 60_000;
export const DIAGNOSIS_TIMEOUT_MS = 4_000;
export const MAX_BACKOFF_MS = 30_000;
/** Refusal code of a replay that could not be applied in full. */
export const INCOMPLETE_REPLAY = 'incomplete-replay';

/** What the connection needs of a WebSocket; the browser's and Node's `ws` both fit. */
export interface SocketLike {
  readonly readyState: number;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onclose: ((event: unknown) => void) | null;
  send(data: string): void;
  close(): void;
}
export type SocketFactory = (url: string) => SocketLike;

const OPEN = 1;

/** A document yielded by a lazy creator: its load promise and durability barrier, when it has them. */
export interface LazyDocument {
  doc: Y.Doc;
  ready?: Promise<void>;
  durable?: () => Promise<void>;
  /** Whether the local store has loaded, asked at the moment of an edit. */
  loadedNow?: () => boolean;
}
export type LazyCreator = () => LazyDocument;

export interface ConnectionEnvironment {
  openSocket?: SocketFactory;
  fetch?: typeof fetch;
  now?: () => number;
  setTimeout?: (fn: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
  setInterval?: (fn: () => void, ms: number) => unknown;
  clearInterval?: (handle: unknown) => void;
}

interface Entry {
  doc: Y.Doc;
  handler: (update: Uint8Array, origin: unknown) => void;
  sinceSnapshot: number;
  loaded: boolean;
  ready: Promise<void>;
  durable?: () => Promise<void>;
}

/** One catch-up (the reply to a `sub`), which may arrive as several pages. */
interface CatchUp {
  /** Only on a full replay: the id its pages echo. */
  requestId?: string;
  /** Pages applied so far. */
  pages: number;
  /** The page without `more` has been handled: everything up to its clock came on this socket. */
  complete: boolean;
  /** Why an entry of this catch-up did not land, the first cause seen; null while all landed. */
  damage: DamageCause | null;
}

function newCatchUp(requestId?: string): CatchUp {
  return { requestId, pages: 0, complete: false, damage: null };
}

/** Why an incoming entry did not land: each has its own words for people. */
type DamageCause = 'undecryptable' | 'unusable' | 'unstored';

interface PendingReceipt {
  doc: string;
  receipt: StateReceipt;
  socket: SocketLike;
}

/** A refusal that named no document; any acceptance clears it. */
const GENERAL = '\u0000general';

function defaultSocket(url: string): SocketLike {
  return new WebSocket(url) as unknown as SocketLike;
}

export class SyncConnection {
  private socket: SocketLike | null = null;
  private readonly attached = new Map<string, Entry>();
  private readonly lazy = new Map<string, LazyCreator>();
  private readonly clocks: Record<string, Clock>;
  private readonly clockKey: string;
  private readonly damagedFrom = new Map<string, Clock>();
  private readonly refused = new Set<string>();
  private readonly snappedAt = new Map<string, number>();
  private readonly pendingReceipts = new Map<string, PendingReceipt>();
  private readonly maintenanceReplays = new Map<string, CatchUp>();
  /**
   * Documents edited while no socket was open, kept until the server acknowledges them: a body
   * closed since then is opened again on the next catch-up, even an empty one, so its state is
   * pushed. Persisted beside the cursors, so a restart before reconnecting keeps the promise.
   */
  private readonly unsent: Set<string>;
  private readonly unsentKey: string;
  /**
   * Catch-ups asked for on the current socket, so a late attachment does not ask twice. Only a
   * complete one makes the socket's stream of updates and acknowledgements gapless for that
   * document: before it, nothing but the catch-up's own pages may move the cursor, and no fold is made.
   */
  private readonly catchUps = new Map<string, CatchUp>();
  /** Documents whose catch-up the server refused; asked again with back-off on the same socket. */
  private readonly unread = new Set<string>();
  private readonly readRetries = new Map<string, number>();
  private readonly readRetryTimers = new Map<string, unknown>();
  private backgroundOpened = 0;
  private retry = 0;
  private lastHeard = 0;
  private pinged = false;
  private closedByUs = false;
  private reconnectTimer: unknown = null;
  private heartbeat: unknown = null;
  private incoming: Promise<void> = Promise.resolve();
  private readonly cleanups: Array<() => void> = [];
  private readonly listeners = new Set<(status: SyncStatus) => void>();
  private currentStatus: SyncStatus = 'off';
  private currentReason = '';
  private readonly env: Required<ConnectionEnvironment>;
  private readonly wake = () => this.beat();

  constructor(
    readonly url: string,
    private readonly token: string,
    private readonly key: CryptoKey | null,
    env: ConnectionEnvironment = {},
  ) {
    this.env = {
      openSocket: env.openSocket ?? defaultSocket,
      fetch: env.fetch ?? ((...args) => fetch(...args)),
      now: env.now ?? (() => Date.now()),
      setTimeout: env.setTimeout ?? ((fn, ms) => setTimeout(fn, ms)),
      clearTimeout: env.clearTimeout ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>)),
      setInterval: env.setInterval ?? ((fn, ms) => setInterval(fn, ms)),
      clearInterval: env.clearInterval ?? ((handle) => clearInterval(handle as ReturnType<typeof setInterval>)),
    };
    this.clockKey = syncClockStorageKey(url, token);
    this.clocks = readClocks(this.clockKey);
    this.unsentKey = unsentStorageKey(this.clockKey);
    this.unsent = readUnsent(this.unsentKey);
  }

  get status(): SyncStatus {
    return this.currentStatus;
  }

  get reason(): string {
    return this.currentReason;
  }

  /** The stored cursor of a document (0 when none). */
  cursor(name: string): Clock {
    return this.clocks[name] ?? 0;
  }

  subscribe(listener: (status: SyncStatus) => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  onClose(cleanup: () => void): void {
    this.cleanups.push(cleanup);
  }

  private setStatus(status: SyncStatus): void {
    if (status === this.currentStatus) return;
    this.currentStatus = status;
    for (const listener of [...this.listeners]) listener(status);
  }

  private setReason(reason: string): void {
    this.currentReason = reason;
    // The reason shows beside the status: listeners re-read both.
    for (const listener of [...this.listeners]) listener(this.currentStatus);
  }

  // ——— documents ———

  attach(doc: Y.Doc, name: string, ready?: Promise<void>, durable?: () => Promise<void>, loadedNow?: () => boolean): void {
    if (this.closedByUs || this.attached.has(name)) return;
    const handler = (update: Uint8Array, origin: unknown) => {
      if (origin === REMOTE_ORIGIN) return;
      // Loading the local store is not an edit; the state comparison after loading covers it. The
      // store's own flag is asked too: a lease may write before this entry hears of the load.
      if (!entry.loaded && !loadedNow?.()) return;
      const socket = this.socket;
      if (!socket || socket.readyState !== OPEN) {
        this.markUnsent(name, true);
        return;
      }
      this.seal(update).then(
        (payload) => {
          // Sent even when the document was detached meanwhile (a lease that closed its store):
          // the change was made and must reach the server.
          const current = this.attached.get(name);
          if (this.socket !== socket || socket.readyState !== OPEN || (current && current.doc !== doc)) return;
          this.send(socket, { t: 'push', doc: name, payload });
        },
        () => this.noteServerRefusal('encode-failed', name),
      );
    };
    const entry: Entry = { doc, handler, sinceSnapshot: 0, loaded: ready === undefined, ready: ready ?? Promise.resolve(), durable };
    ready?.then(
      () => {
        entry.loaded = true;
      },
      () => undefined,
    );
    doc.on('update', handler);
    this.attached.set(name, entry);
    this.subscribeDoc(name);
  }

  attachLazy(name: string, creator: LazyCreator): void {
    if (this.closedByUs || this.attached.has(name) || this.lazy.has(name)) return;
    this.lazy.set(name, creator);
    this.subscribeDoc(name);
  }

  /** Keeps a lazily known document lazy after its attached body went away (its store closed). */
  release(name: string, creator: LazyCreator): void {
    this.detach(name);
    this.lazy.set(name, creator);
  }

  detach(name: string): void {
    const entry = this.attached.get(name);
    if (entry) entry.doc.off('update', entry.handler);
    this.attached.delete(name);
    for (const [id, pending] of this.pendingReceipts) if (pending.doc === name) this.pendingReceipts.delete(id);
  }

  /** The document attached under this name, if any. */
  attachedDoc(name: string): Y.Doc | undefined {
    return this.attached.get(name)?.doc;
  }

  private subscribeDoc(name: string): void {
    const socket = this.socket;
    if (!socket || socket.readyState !== OPEN || this.catchUps.has(name)) return;
    this.catchUps.set(name, newCatchUp());
    this.send(socket, { t: 'sub', doc: name, since: this.cursor(name) });
  }

  /** The catch-up of this document on the current socket, made when its reply comes unasked. */
  private catchUpOf(name: string): CatchUp {
    let catchUp = this.catchUps.get(name);
    if (!catchUp) {
      catchUp = newCatchUp();
      this.catchUps.set(name, catchUp);
    }
    return catchUp;
  }

  /** Whether everything the server stored for this document up to now has reached this socket. */
  private caughtUp(name: string): boolean {
    return this.catchUps.get(name)?.complete === true && !this.maintenanceReplays.has(name);
  }

  /** A refused catch-up is asked again on the same socket, 1 s, 2 s, 4 s … apart, capped at 30 s. */
  private retryRead(name: string): void {
    if (this.readRetryTimers.has(name)) return;
    const attempt = this.readRetries.get(name) ?? 0;
    this.readRetries.set(name, attempt + 1);
    const socket = this.socket;
    const timer = this.env.setTimeout(() => {
      this.readRetryTimers.delete(name);
      if (this.socket !== socket || !(this.attached.has(name) || this.lazy.has(name))) return;
      this.subscribeDoc(name);
    }, Math.min(MAX_BACKOFF_MS, 1000 * 2 ** attempt));
    this.readRetryTimers.set(name, timer);
  }

  private cancelReadRetries(): void {
    for (const timer of this.readRetryTimers.values()) this.env.clearTimeout(timer);
    this.readRetryTimers.clear();
  }

  // ——— socket ———

  connect(): void {
    if (this.socket || this.closedByUs) return;
    this.setStatus('connecting');
    const target = new URL(this.url);
    target.searchParams.set(TOKEN_PARAM, this.token);
    let socket: SocketLike;
    try {
      socket = this.env.openSocket(target.toString());
    } catch {
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      // A socket that has just opened counts as heard from now, so a wake-up right after
      // connecting never takes a fresh socket for a dead one.
      this.lastHeard = this.env.now();
      this.startHeartbeat();
      this.maintenanceReplays.clear();
      this.catchUps.clear();
      this.cancelReadRetries();
      this.unread.clear();
      this.backgroundOpened = 0;
      this.retry = 0;
      this.setStatus('online');
      // The server does not remember clients: every subscription is made again.
      for (const name of this.attached.keys()) this.subscribeDoc(name);
      for (const name of this.lazy.keys()) this.subscribeDoc(name);
    };
    socket.onmessage = (event) => {
      if (this.socket === socket) this.lastHeard = this.env.now();
      if (typeof event.data !== 'string') return;
      const message = parseServerMessage(event.data);
      const handled: ServerMessage = message ?? { t: 'error', message: INCOMPLETE_REPLAY };
      this.incoming = this.incoming.then(() => this.handle(socket, handled)).catch(() => undefined);
    };
    socket.onerror = () => {
      if (this.socket === socket && this.currentStatus === 'connecting' && this.retry >= 2) void this.diagnose();
    };
    socket.onclose = () => {
      if (this.socket === socket) this.dropSocket();
    };
  }

  private dropSocket(): void {
    this.stopHeartbeat();
    this.pendingReceipts.clear();
    this.catchUps.clear();
    this.cancelReadRetries();
    this.socket = null;
    if (this.closedByUs) return;
    if (this.currentStatus !== 'denied' && this.currentStatus !== 'unreachable') this.setStatus('offline');
    this.scheduleReconnect();
  }

  private scheduleReconnect(): void {
    if (this.closedByUs || this.reconnectTimer !== null || this.socket) return;
    const delay = Math.min(MAX_BACKOFF_MS, 1000 * 2 ** this.retry);
    this.retry += 1;
    this.reconnectTimer = this.env.setTimeout(() => {
      this.reconnectTimer = null;
      this.connect();
    }, delay);
  }

  private startHeartbeat(): void {
    this.stopHeartbeat();
    this.heartbeat = this.env.setInterval(() => this.beat(), HEARTBEAT_MS);
    if (typeof window !== 'undefined') {
      window.addEventListener('online', this.wake);
      document.addEventListener('visibilitychange', this.wake);
    }
  }

  private stopHeartbeat(): void {
    if (this.heartbeat !== null) this.env.clearInterval(this.heartbeat);
    this.heartbeat = null;
    if (typeof window !== 'undefined') {
      window.removeEventListener('online', this.wake);
      document.removeEventListener('visibilitychange', this.wake);
    }
  }

  /** One heartbeat: a silent socket is dropped at once (its close handshake can hang for minutes). */
  beat(): void {
    const socket = this.socket;
    if (!socket || socket.readyState !== OPEN) return;
    if (this.env.now() - this.lastHeard > SILENT_SOCKET_MS) {
      socket.onopen = socket.onmessage = socket.onerror = socket.onclose = null;
      try {
        socket.close();
      } catch {
        // already gone
      }
      this.dropSocket();
      return;
    }
    this.pinged = true;
    this.send(socket, { t: 'ping' });
  }

  /** A failed WebSocket gives no reason: the plain health probe tells a refusal from silence. */
  async diagnose(): Promise<void> {
    this.setReason('');
    const probe = new URL(this.url);
    probe.protocol = probe.protocol === 'wss:' ? 'https:' : 'http:';
    probe.pathname = HEALTH_PATH;
    probe.search = '';
    probe.hash = '';
    const abort = new AbortController();
    const timer = this.env.setTimeout(() => abort.abort(), DIAGNOSIS_TIMEOUT_MS);
    try {
      const answer = await this.env.fetch(probe.toString(), { cache: 'no-store', signal: abort.signal });
      if (this.closedByUs) return;
      if (answer.ok && this.currentStatus !== 'online') {
        this.setReason(tr('host-answers-but-the-connection-was-not-accepted', { host: probe.host }));
        this.setStatus('denied');
      }
    } catch (error) {
      if (this.closedByUs) return;
      const named = error as { name?: unknown; message?: unknown } | null;
      const text = typeof named?.message === 'string' && named.message !== '' ? named.message : tr('unknown-network-error');
      this.setReason(`${typeof named?.name === 'string' ? named.name : 'Error'}: ${text}`);
      if (this.currentStatus !== 'online') this.setStatus('unreachable');
    } finally {
      this.env.clearTimeout(timer);
    }
  }

  close(): void {
    this.closedByUs = true;
    this.maintenanceReplays.clear();
    this.cancelReadRetries();
    for (const cleanup of this.cleanups.splice(0)) {
      try {
        cleanup();
      } catch {
        // a clean-up's failure must not keep the connection open
      }
    }
    if (this.reconnectTimer !== null) this.env.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.stopHeartbeat();
    for (const name of [...this.attached.keys()]) this.detach(name);
    this.lazy.clear();
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onopen = socket.onmessage = socket.onerror = socket.onclose = null;
      try {
        socket.close();
      } catch {
        // already gone
      }
    }
    this.setStatus('off');
  }

  private send(socket: SocketLike, message: ClientMessage): void {
    try {
      socket.send(JSON.stringify(message));
    } catch {
      // a socket that cannot send is about to close; its close handler reconnects
    }
  }

  // ——— payloads ———

  private async seal(update: Uint8Array, doc?: Y.Doc): Promise<string> {
    const framed = await pack(update, doc);
    return toBase64(this.key ? await encryptPayload(this.key, framed) : framed);
  }

  /** The v1 update, or null when the payload is not this space's (a foreign key or damaged bytes). */
  private async open(payload: string): Promise<Uint8Array | null> {
    const bytes = fromBase64(payload);
    const plain = this.key ? await decryptPayload(this.key, bytes) : bytes;
    return plain === null ? null : unpack(plain);
  }

  // ——— state ———

  private remember(name: string, clock: Clock): void {
    const next = advancedClock(this.cursor(name), clock, this.damagedFrom.get(name));
    if (next === this.cursor(name) && name in this.clocks) return;
    this.clocks[name] = next;
    writeClocks(this.clockKey, this.clocks);
  }

  private markUnsent(name: string, pending: boolean): void {
    if (this.unsent.has(name) === pending) return;
    if (pending) this.unsent.add(name);
    else this.unsent.delete(name);
    writeUnsent(this.unsentKey, this.unsent);
  }

  private resetCursor(name: string): void {
    this.clocks[name] = 0;
    writeClocks(this.clockKey, this.clocks);
  }

  /** The cursor may no longer reach this clock, and people are told what happened in words that fit. */
  private noteDamage(name: string, clock: Clock, cause: DamageCause): void {
    this.damagedFrom.set(name, lowerDamageFloor(this.damagedFrom.get(name), clock));
    this.setReason(
      cause === 'undecryptable' && this.key
        ? tr('some-data-did-not-decrypt-it-may-belong-to-another-password')
        : cause === 'unstored'
          ? tr('changes-from-the-server-could-not-be-stored-on-this-device')
          : tr('a-change-from-the-server-could-not-be-applied-and-was-skipped'),
    );
  }

  /** Back to "online" once nothing refused or unread is left. */
  private settle(): void {
    if (this.currentStatus !== 'refused' || this.refused.size > 0 || this.unread.size > 0) return;
    this.setReason('');
    this.setStatus('online');
  }

  /**
   * A refusal that ends a catch-up before its last page (a failed read on the server): nothing of
   * it certifies anything, and the document is asked for again. A refusal naming no request while
   * the catch-up is open is taken for it unless its code belongs to uploads only; mistaking a
   * refused upload for it costs one more catch-up, which ends in a whole-state upload anyway.
   */
  private readRefused(message: Extract<ServerMessage, { t: 'error' }>): boolean {
    const name = message.doc;
    if (name === undefined) return false;
    const replay = this.maintenanceReplays.get(name);
    const catchUp = this.catchUps.get(name);
    const ofReplay = replay !== undefined && message.requestId === replay.requestId;
    const ofCatchUp =
      message.requestId === undefined && catchUp !== undefined && !catchUp.complete && message.message !== ACCOUNT_FULL && message.message !== UPDATE_TOO_LARGE;
    if (!ofReplay && !ofCatchUp) return false;
    if (ofReplay) this.maintenanceReplays.delete(name);
    if (catchUp && !catchUp.complete) this.catchUps.delete(name);
    this.unread.add(name);
    this.setReason(tr('the-server-could-not-send-a-document-trying-again'));
    this.setStatus('refused');
    this.retryRead(name);
    return true;
  }

  /** The document joins the refused ones and the status says changes are not reaching the server. */
  private markRefused(name: string | undefined): void {
    this.refused.add(name ?? GENERAL);
    this.setStatus('refused');
  }

  private noteServerRefusal(code: string, name?: string): void {
    this.setReason(
      code === ACCOUNT_FULL
        ? tr('the-server-has-no-room-left-for-this-account')
        : code === UPDATE_TOO_LARGE
          ? tr('one-change-was-too-large-for-the-server')
          : tr('the-server-refused-to-save-a-change'),
    );
    this.markRefused(name);
  }

  // ——— incoming ———

  private stillCurrent(socket: SocketLike, name: string, entry: Entry): boolean {
    return this.socket === socket && this.attached.get(name) === entry;
  }

  private async handle(socket: SocketLike, message: ServerMessage): Promise<void> {
    if (this.socket !== socket || message.t === 'pong') return;
    if (message.t === 'error') {
      if (message.message === LEGACY_UNKNOWN_MESSAGE && message.doc === undefined && message.requestId === undefined && this.pinged) return;
      if (message.requestId !== undefined) this.pendingReceipts.delete(message.requestId);
      else {
        for (const [id, pending] of this.pendingReceipts) {
          if (message.doc === undefined || pending.doc === message.doc) this.pendingReceipts.delete(id);
        }
      }
      if (this.readRefused(message)) return;
      this.noteServerRefusal(message.message, message.doc);
      return;
    }
    const name = message.doc;
    let replay: CatchUp | undefined;
    const awaited = this.maintenanceReplays.get(name);
    if (awaited !== undefined) {
      // Only the reply to the full replay proves full coverage; older replies and live updates do not.
      if (message.t !== 'sync' || message.requestId !== awaited.requestId) return;
      replay = awaited;
    } else if (message.t === 'sync' && message.requestId !== undefined) {
      // A page of a replay no longer awaited (refused midway): the current catch-up brings its data.
      return;
    } else if (
      !this.attached.has(name) &&
      this.lazy.has(name) &&
      message.t === 'sync' &&
      heavyJournal(message.journal) &&
      this.backgroundOpened < BACKGROUND_FOLD_LIMIT &&
      socket.readyState === OPEN
    ) {
      this.backgroundOpened += 1;
      this.requestReplay(socket, name);
      return;
    }

    const maintenance = replay !== undefined;
    const creator = this.lazy.get(name);
    if (creator) {
      const carriesData =
        maintenance || message.t === 'update' || (message.t === 'sync' && (message.updates.length > 0 || this.unsent.has(name)));
      // An empty catch-up never creates a document, or every note's database would open at start.
      if (!carriesData && !this.attached.has(name)) {
        // Nothing lies after the cursor: the body's own store already holds everything up to it.
        if (message.t === 'sync' && !message.more) this.completeCatchUp(name, this.catchUpOf(name));
        return;
      }
      // Called every time: the CRDT replaces a note's sub-document when the root describes it anew.
      const made = creator();
      const existing = this.attached.get(name);
      if (!existing || existing.doc !== made.doc) {
        this.detach(name);
        this.attach(made.doc, name, made.ready, made.durable, made.loadedNow);
      }
    }

    const entry = this.attached.get(name);
    if (!entry) return;
    try {
      await entry.ready;
    } catch {
      return;
    }
    if (!this.stillCurrent(socket, name, entry)) return;

    if (message.t === 'sync') await this.handleSync(socket, name, entry, message, replay);
    else if (message.t === 'update') await this.handleUpdate(socket, name, entry, message.clock, message.payload);
    else if (message.t === 'ack') await this.handleAck(socket, name, entry, message.clock, message.requestId);
  }

  private requestReplay(socket: SocketLike, name: string): void {
    const requestId = crypto.randomUUID();
    this.maintenanceReplays.set(name, newCatchUp(requestId));
    this.send(socket, { t: 'sub', doc: name, since: 0, requestId });
  }

  private completeCatchUp(name: string, catchUp: CatchUp): void {
    catchUp.complete = true;
    this.readRetries.delete(name);
    if (this.unread.delete(name)) this.settle();
  }

  private async handleSync(
    socket: SocketLike,
    name: string,
    entry: Entry,
    message: Extract<ServerMessage, { t: 'sync' }>,
    replay: CatchUp | undefined,
  ): Promise<void> {
    const catchUp = replay ?? this.catchUpOf(name);
    const cursor = this.cursor(name);
    if (message.clock < cursor) {
      // The server was restored or replaced: the old cursor means nothing, and nothing is
      // certified until a full replay is durably applied.
      this.resetCursor(name);
      this.damagedFrom.delete(name);
      this.requestReplay(socket, name);
      return;
    }
    // A catch-up sends everything after the cursor again, what failed last time included, so a
    // one-off failure must not freeze the cursor for ever; within one catch-up the floor stays.
    if (catchUp.pages === 0) this.damagedFrom.delete(name);
    catchUp.pages += 1;
    const opened: Uint8Array[] = [];
    let cause: DamageCause | null = null;
    for (const payload of message.updates) {
      try {
        const update = await this.open(payload);
        if (update) opened.push(update);
        else cause ??= 'undecryptable';
      } catch {
        cause ??= 'unusable';
      }
    }
    if (!this.stillCurrent(socket, name, entry)) return;
    // One transaction (one re-render); an entry that does not apply is skipped, the rest still land.
    Y.transact(
      entry.doc,
      () => {
        for (const update of opened) {
          try {
            Y.applyUpdate(entry.doc, update, REMOTE_ORIGIN);
          } catch {
            cause ??= 'unusable';
          }
        }
      },
      REMOTE_ORIGIN,
    );
    if (entry.durable) {
      try {
        await entry.durable();
      } catch {
        cause = 'unstored';
      }
      if (!this.stillCurrent(socket, name, entry)) return;
    }
    if (cause !== null) {
      // A page shares one clock, so the failing time is unknown: the cursor simply stays.
      catchUp.damage ??= cause;
      this.noteDamage(name, cursor + 1, cause);
      this.markRefused(name);
    }
    this.remember(name, message.clock);
    entry.sinceSnapshot += message.updates.length;
    if (message.more) return;
    this.completeCatchUp(name, catchUp);
    if (replay) {
      this.maintenanceReplays.delete(name);
      // A replay from the very beginning is a complete catch-up of its own.
      this.catchUps.set(name, replay);
      if (replay.damage === null) entry.sinceSnapshot = Math.max(entry.sinceSnapshot, SNAPSHOT_EVERY);
    }
    // A skipped entry must not keep this device's own edits from the server; a foreign key must,
    // or its state would reach every other device as more that does not decrypt.
    if (catchUp.damage !== 'undecryptable') await this.pushUnconfirmed(socket, name, entry, message.clock);
    // An incomplete replay is never folded.
    if (catchUp.damage === null) await this.maybeSnapshot(name, true);
  }

  private async handleUpdate(socket: SocketLike, name: string, entry: Entry, clock: Clock, payload: string): Promise<void> {
    let update: Uint8Array | null;
    try {
      update = await this.open(payload);
    } catch {
      this.noteDamage(name, clock, 'unusable');
      this.markRefused(name);
      return;
    }
    if (!this.stillCurrent(socket, name, entry)) return;
    if (update) {
      try {
        Y.applyUpdate(entry.doc, update, REMOTE_ORIGIN);
      } catch {
        this.noteDamage(name, clock, 'unusable');
        this.markRefused(name);
        return;
      }
      if (entry.durable) {
        try {
          await entry.durable();
        } catch {
          this.noteDamage(name, clock, 'unstored');
          this.markRefused(name);
          return;
        }
      }
      if (!this.stillCurrent(socket, name, entry)) return;
      if (this.caughtUp(name)) this.remember(name, clock);
    } else {
      // Exact here, and later updates keep applying: the cost is traffic, never a stall.
      this.noteDamage(name, clock, 'undecryptable');
    }
    entry.sinceSnapshot += 1;
    await this.maybeSnapshot(name);
  }

  private async handleAck(socket: SocketLike, name: string, entry: Entry, clock: Clock, requestId?: string): Promise<void> {
    // The upload reaching the server does not prove that the local transaction committed.
    if (entry.durable) {
      try {
        await entry.durable();
      } catch {
        this.noteDamage(name, this.cursor(name) + 1, 'unstored');
        this.markRefused(name);
        return;
      }
      if (!this.stillCurrent(socket, name, entry)) return;
    }
    if (requestId !== undefined) {
      const pending = this.pendingReceipts.get(requestId);
      if (pending && pending.doc === name && pending.socket === this.socket) {
        rememberAcceptance(pending.receipt, clock);
        this.pendingReceipts.delete(requestId);
      }
    } else {
      // An older server names no request: nothing is certified, a reconnect resends.
      for (const [id, pending] of this.pendingReceipts) if (pending.doc === name) this.pendingReceipts.delete(id);
    }
    this.markUnsent(name, false);
    // Only an acceptance of the refused document clears its alarm.
    this.refused.delete(name);
    this.refused.delete(GENERAL);
    this.settle();
    // Only a gapless stream counts: before a complete catch-up, clocks below this one may still be
    // missing here, and a fold at this cursor would erase them from the server.
    if (this.caughtUp(name)) this.remember(name, clock);
    entry.sinceSnapshot += 1;
    await this.maybeSnapshot(name);
  }

  /** After every clean catch-up: the whole local state, unless the server already holds exactly it. */
  private async pushUnconfirmed(socket: SocketLike, name: string, entry: Entry, syncClock: Clock): Promise<void> {
    if (socket.readyState !== OPEN) return;
    const update = Y.encodeStateAsUpdate(entry.doc);
    const receipt = await stateReceipt(this.url, this.token, name, update);
    if (wasAccepted(receipt, syncClock)) return;
    const payload = await this.seal(update, entry.doc);
    if (!this.stillCurrent(socket, name, entry) || socket.readyState !== OPEN) return;
    if (receipt) {
      const requestId = crypto.randomUUID();
      this.pendingReceipts.set(requestId, { doc: name, receipt, socket });
      this.send(socket, { t: 'push', doc: name, payload, requestId });
    } else {
      this.send(socket, { t: 'push', doc: name, payload });
    }
  }

  private async maybeSnapshot(name: string, reconnected = false): Promise<void> {
    if (!this.caughtUp(name)) return;
    const entry = this.attached.get(name);
    const socket = this.socket;
    if (!entry || !socket) return;
    const now = this.env.now();
    const fold = shouldFold({ loaded: entry.loaded, sinceSnapshot: entry.sinceSnapshot, reconnected, now, lastFoldAt: this.snappedAt.get(name) ?? 0 });
    if (!fold) return;
    const clock = this.cursor(name);
    if (clock <= 0) return;
    entry.sinceSnapshot = 0;
    this.snappedAt.set(name, now);
    const payload = await this.seal(Y.encodeStateAsUpdate(entry.doc), entry.doc);
    if (!this.stillCurrent(socket, name, entry) || socket.readyState !== OPEN) return;
    this.send(socket, { t: 'snap', doc: name, clock, payload });
  }

  /** Settles once every message received so far has been handled (tests and shutdown). */
  whenIdle(): Promise<void> {
    return this.incoming;
  }
}
