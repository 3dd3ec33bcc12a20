// The sync connection against the real server process on loopback, with simulated devices.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { MAGIC } from '../../protocol/frame';
import { installLocalStorage } from '../testing/localStorage';
import { device, nodeSocket, until, type Device } from '../testing/syncDevices';
import { startSyncProxy, type SyncProxy } from '../testing/syncProxy';
import { dumpServerDatabase, startSyncServer, type RunningServer } from '../testing/syncServer';
import { REMOTE_ORIGIN } from './connection';
import { syncClockStorageKey } from './cursors';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// Real processes, reconnections with back-off and diagnosis probes take seconds.
vi.setConfig({ testTimeout: 40_000 });

const TOKENS = ['device-a-token', 'device-b-token', 'device-c-token'];
let server: RunningServer;
const open: Device[] = [];

function dev(index: number, options: Parameters<typeof device>[2] = {}): Device {
  const made = device(server.url, TOKENS[index]!, options);
  open.push(made);
  return made;
}

function type(d: Device, text: string, at = d.doc.getText('md').length) {
  d.doc.getText('md').insert(at, text);
}

beforeAll(async () => {
  server = await startSyncServer({ tokens: TOKENS });
});
afterAll(async () => {
  await server.cleanup();
});
beforeEach(async () => {
  installLocalStorage();
  if (!server.running) await server.restart();
});
afterEach(() => {
  for (const d of open.splice(0)) d.close();
});

let docCounter = 0;
const fresh = () => `test-${Date.now()}-${docCounter++}/root`;

describe('two devices through the real server', () => {
  it('converge, and nothing is echoed back as a remote edit', async () => {
    const name = fresh();
    const a = dev(0, { name });
    const b = dev(1, { name });
    await until(() => a.connection.status === 'online' && b.connection.status === 'online');
    let remoteOnA = 0;
    a.doc.on('update', (_u: Uint8Array, origin: unknown) => {
      if (origin === REMOTE_ORIGIN) remoteOnA += 1;
    });
    type(a, 'hello from a. ');
    await until(() => b.text() === 'hello from a. ', 5000, 'b to receive');
    type(b, 'and b.');
    await until(() => a.text() === 'hello from a. and b.', 5000, 'a to receive');
    await new Promise((r) => setTimeout(r, 300));
    // Exactly one remote edit reached a (b's): its own never came back, and no clock the server
    // acknowledged to a was also sent to a as an update.
    expect(remoteOnA).toBe(1);
    const acked = new Set(a.received.filter((m) => m.t === 'ack').map((m) => m.clock));
    expect(acked.size).toBeGreaterThan(0);
    expect(a.received.filter((m) => m.t === 'update' && acked.has(m.clock))).toEqual([]);
  });

  it('both edit offline and converge after reconnecting', async () => {
    const name = fresh();
    const a = dev(0, { name });
    const b = dev(1, { name });
    type(a, 'base. ');
    await until(() => b.text() === 'base. ');
    await server.stop();
    await until(() => a.connection.status === 'offline' && b.connection.status === 'offline', 5000, 'offline');
    type(a, 'A offline. ');
    type(b, 'B offline. ', 0);
    await server.restart();
    await until(() => a.connection.status === 'online' && b.connection.status === 'online', 15_000, 'online again');
    await until(() => a.text() === b.text() && a.text().includes('A offline') && a.text().includes('B offline'), 10_000, 'convergence');
    expect(a.statuses).toEqual(['connecting', 'online', 'offline', 'connecting', 'online']);
  });

  it('a restart with a stored cursor fetches only later updates', async () => {
    const name = fresh();
    const a = dev(0, { name });
    const b = dev(1, { name });
    await until(() => a.connection.status === 'online' && b.connection.status === 'online');
    for (const word of ['one ', 'two ', 'three ']) type(a, word);
    await until(() => b.text() === 'one two three ');
    // b's own whole-state upload from connecting must be acknowledged first, or it counts as later.
    await until(() => b.received.some((m) => m.t === 'ack'), 5000, "b's ack");
    await b.connection.whenIdle();
    const cursor = b.connection.cursor(name);
    expect(cursor).toBeGreaterThanOrEqual(3);
    expect(JSON.parse(localStorage.getItem(syncClockStorageKey(server.url, TOKENS[1]!))!)[name]).toBe(cursor);
    b.close();
    type(a, 'four');
    await until(() => a.connection.cursor(name) > cursor);
    // A new process: its document restored from its own store, its cursor from storage.
    const restored = new Y.Doc();
    Y.applyUpdate(restored, Y.encodeStateAsUpdate(b.doc));
    const again = dev(1, { name, doc: restored });
    await until(() => again.text() === 'one two three four');
    const sync = again.received.find((m) => m.t === 'sync')!;
    expect(sync.updates).toHaveLength(1);
    // And its whole state, already held by the server, is sent once; the next reconnection finds
    // the receipt and sends nothing.
    await until(() => again.received.some((m) => m.t === 'ack'), 5000, "again's ack");
    await again.connection.whenIdle();
    const pushesBefore = again.sent.filter((m) => m.t === 'push').length;
    again.close();
    const third = dev(1, { name, doc: again.doc });
    await until(() => third.received.some((m) => m.t === 'sync'));
    await third.connection.whenIdle();
    await new Promise((r) => setTimeout(r, 200));
    expect(pushesBefore).toBe(1);
    expect(third.sent.filter((m) => m.t === 'push')).toHaveLength(0);
  });
});

describe('status', () => {
  it('server stopped → offline → restarted → online', async () => {
    const a = dev(0, { name: fresh() });
    await until(() => a.connection.status === 'online');
    await server.stop();
    await until(() => a.connection.status === 'offline', 5000, 'offline');
    await server.restart();
    await until(() => a.connection.status === 'online', 15_000, 'online');
  });

  it('wrong token → denied, with the diagnosis as the reason', async () => {
    const a = dev(0, { name: fresh(), token: 'not-a-token' });
    await until(() => a.connection.status === 'denied', 15_000, 'denied');
    expect(a.connection.reason).toBe(`127.0.0.1:${server.port} answers, but the connection was not accepted`);
    expect(a.statuses).not.toContain('online');
  });

  it('nothing listening → unreachable', async () => {
    const a = device('ws://127.0.0.1:9/sync', 'x', { name: fresh() });
    open.push(a);
    await until(() => a.connection.status === 'unreachable', 15_000, 'unreachable');
    expect(a.connection.reason).toMatch(/^TypeError: /);
  });

  it('account-full → refused until that document is acknowledged; an ack of another does not clear it', async () => {
    const small = await startSyncServer({ tokens: TOKENS, quotaBytes: 400 });
    try {
      const big = device(small.url, TOKENS[0]!, { name: 'space/note:big' });
      const root = new Y.Doc();
      big.connection.attach(root, 'space/root');
      open.push(big);
      await until(() => big.connection.status === 'online');
      const noise = () => Array.from({ length: 1500 }, () => String.fromCharCode(33 + Math.floor(Math.random() * 90))).join('');
      type(big, noise());
      await until(() => big.connection.status === 'refused', 10_000, 'refused');
      expect(big.connection.reason).toBe('the server has no room left for this account');
      root.getText('md').insert(0, 'small');
      await until(() => big.received.some((m) => m.t === 'ack' && m.doc === 'space/root'), 5000, 'root ack');
      await big.connection.whenIdle();
      expect(big.connection.status, JSON.stringify([big.statuses, big.received.map((m) => [m.t, m.doc, m.message ?? m.clock])])).toBe('refused');
      // A small change of the refused document fits and is accepted: that clears the alarm.
      big.doc.getText('md').delete(0, big.doc.getText('md').length);
      await until(() => big.received.some((m) => m.t === 'ack' && m.doc === 'space/note:big'), 5000, 'note ack');
      await until(() => big.connection.status === 'online');
      expect(big.connection.reason).toBe('');
    } finally {
      await small.cleanup();
    }
  });
});

describe('an encrypted space', () => {
  it('leaves only 64-hex document names and ciphertext on the server', async () => {
    const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    const { hideDocName } = await import('../../core/crypto');
    const name = await hideDocName('c2FsdHNhbHRzYWx0c2FsdA==', 'secret-space/root');
    const own = await startSyncServer({ tokens: TOKENS });
    try {
      const a = device(own.url, TOKENS[0]!, { name, key });
      const b = device(own.url, TOKENS[1]!, { name, key });
      open.push(a, b);
      const secret = 'Meeting with the bank about the mortgage';
      type(a, secret.repeat(30));
      await until(() => b.text() === secret.repeat(30), 10_000, 'b decrypts');
      // A device without the key receives the bytes but cannot open them: damage, never text.
      const stranger = device(own.url, TOKENS[2]!, { name, key: await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']) });
      open.push(stranger);
      await until(() => stranger.connection.status === 'refused', 10_000, 'stranger refused');
      expect(stranger.text()).toBe('');
      expect(stranger.connection.reason).toBe('Some data did not decrypt — it may belong to another password');
      a.close();
      b.close();
      stranger.close();
      await own.stop();
      const stored = dumpServerDatabase(own.dataDir);
      expect(stored.docs).toEqual([name]);
      expect(name).toMatch(/^[0-9a-f]{64}$/);
      expect(stored.payloads.length).toBeGreaterThan(0);
      for (const payload of stored.payloads) {
        expect(payload.includes(Buffer.from('Meeting'))).toBe(false);
        expect(payload.includes(Buffer.from('secret-space'))).toBe(false);
        expect(payload.subarray(0, 4).equals(Buffer.from(MAGIC))).toBe(false);
      }
    } finally {
      await own.cleanup();
    }
  });
});

describe('the server restored to an older copy', () => {
  it('the client notices the lower clock, replays, and no edit is lost on either side', async () => {
    const own = await startSyncServer({ tokens: TOKENS });
    const backup = join(mkdtempSync(join(tmpdir(), 'zeku-backup-')), 'data');
    try {
      const name = 'space/root';
      const a = device(own.url, TOKENS[0]!, { name });
      open.push(a);
      type(a, 'early. ');
      await until(() => a.connection.cursor(name) >= 1);
      await own.stop();
      own.copyData(backup);
      await until(() => a.connection.status === 'offline', 5000, 'offline');
      await own.restart();
      await until(() => a.connection.status === 'online', 15_000);
      const acks = () => a.received.filter((m) => m.t === 'ack').length;
      const acksBefore = acks();
      for (const word of ['later1. ', 'later2. ', 'later3. ']) type(a, word);
      await until(() => acks() >= acksBefore + 3, 10_000, 'later edits acknowledged');
      // The server loses everything after the copy.
      await own.stop();
      own.restoreData(backup);
      await own.restart();
      await until(() => a.sent.some((m) => m.t === 'sub' && m.since === 0 && typeof m.requestId === 'string'), 15_000, 'full replay');
      // A fresh device sees every edit: the replaying client pushed its whole state back.
      const b = device(own.url, TOKENS[1]!, { name });
      open.push(b);
      await until(() => b.text() === 'early. later1. later2. later3. ', 10_000, 'b has everything');
      type(b, 'after restore.');
      await until(() => a.text() === 'early. later1. later2. later3. after restore.', 10_000, 'a gets b');
    } finally {
      await own.cleanup();
    }
  });
});

describe('folding', () => {
  it('never folds a body that has not finished loading, however many updates arrive', async () => {
    const name = fresh();
    const a = dev(0, { name });
    let finishLoading!: () => void;
    const loading = new Promise<void>((resolve) => {
      finishLoading = resolve;
    });
    const b = dev(1, { name, ready: loading });
    await until(() => a.connection.status === 'online' && b.connection.status === 'online');
    for (let i = 0; i < 230; i += 1) type(a, 'x');
    await until(() => a.connection.cursor(name) >= 230, 10_000, 'pushes acknowledged');
    await new Promise((r) => setTimeout(r, 300));
    expect(b.sent.filter((m) => m.t === 'snap')).toHaveLength(0);
    // Once loaded, the queued updates apply and the count forces one fold.
    finishLoading();
    await until(() => b.text().length === 230, 10_000, 'b applied');
    await until(() => b.sent.some((m) => m.t === 'snap'), 5000, 'fold after loading');
    // a's own acknowledgements pushed it past 200 too: folds come from loaded documents only.
    expect(a.sent.some((m) => m.t === 'snap')).toBe(true);
  });
});

describe('heavy journals of unopened notes', () => {
  it('are replayed in full and folded, at most four per socket', async () => {
    const base = fresh().replace(/\/root$/, '');
    const names = Array.from({ length: 5 }, (_, i) => `${base}/note:${i}`);
    const writer = dev(0, { name: `${base}/root` });
    const written = names.map((name) => {
      const doc = new Y.Doc();
      writer.connection.attach(doc, name);
      return doc;
    });
    await until(() => writer.connection.status === 'online');
    // One push per keystroke, each acknowledged before the next, so none are sent together.
    for (const [i, doc] of written.entries()) {
      for (let k = 1; k <= 70; k += 1) {
        doc.getText('md').insert(k - 1, 'x');
        const count = (kind: string, list: Array<Record<string, unknown>>) => list.filter((m) => m.t === kind && m.doc === names[i]).length;
        await until(() => count('push', writer.sent) >= k && count('ack', writer.received) === count('push', writer.sent), 10_000, 'push');
      }
    }

    const reader = dev(1, { name: `${base}/root` });
    const opened: string[] = [];
    const docs = new Map<string, Y.Doc>();
    for (const name of names) {
      reader.connection.attachLazy(name, () => {
        opened.push(name);
        const doc = docs.get(name) ?? new Y.Doc();
        docs.set(name, doc);
        return { doc, ready: Promise.resolve(), durable: async () => undefined, loadedNow: () => true };
      });
    }
    await until(() => names.every((name) => docs.get(name)?.getText('md').length === 70), 20_000, 'every note arrived');
    const replays = reader.sent.filter((m) => m.t === 'sub' && m.since === 0 && typeof m.requestId === 'string');
    expect(replays).toHaveLength(4);
    const replayed = new Set(replays.map((m) => m.doc as string));
    // Each replayed note is folded once its full replay is in; the fifth was opened by its own
    // catch-up instead of a replay.
    await until(() => [...replayed].every((name) => reader.sent.some((m) => m.t === 'snap' && m.doc === name)), 10_000, 'replays folded');
    expect(new Set(opened)).toEqual(new Set(names));
    // The server dropped the folded journals.
    const later = dev(2, { name: `${base}/root` });
    for (const name of names) later.connection.attachLazy(name, () => ({ doc: new Y.Doc(), ready: Promise.resolve(), durable: async () => undefined, loadedNow: () => true }));
    await until(() => names.every((name) => later.received.some((m) => m.t === 'sync' && m.doc === name)), 10_000, 'newcomer caught up');
    const journals = new Map(later.received.filter((m) => m.t === 'sync').map((m) => [m.doc as string, (m.journal as { count: number }).count]));
    // At most this device's own whole-state upload, sent just before its fold, is left.
    for (const name of replayed) expect(journals.get(name)).toBeLessThanOrEqual(1);
  });
});

/** Stores one payload exactly as given, as a device with a bug or another program might. */
async function pushRaw(url: string, token: string, doc: string, payload: string): Promise<number> {
  const received: Array<Record<string, unknown>> = [];
  const socket = nodeSocket(`${url}?token=${token}`, received);
  await until(() => socket.readyState === 1, 5000, 'raw socket');
  socket.send(JSON.stringify({ t: 'push', doc, payload, requestId: 'raw' }));
  await until(() => received.some((m) => m.t === 'ack' || m.t === 'error'), 5000, 'raw push answered');
  socket.close();
  const answer = received.find((m) => m.t === 'ack' || m.t === 'error')!;
  if (answer.t !== 'ack') throw new Error(`raw push refused: ${String(answer.message)}`);
  return answer.clock as number;
}

/** Types one word at a time, each acknowledged before the next, so each is its own journal entry. */
async function typeAcknowledged(d: Device, words: readonly string[]): Promise<void> {
  for (const word of words) {
    const acks = d.received.filter((m) => m.t === 'ack').length;
    type(d, word);
    await until(() => d.received.filter((m) => m.t === 'ack').length > acks, 5000, `ack of ${word}`);
  }
  await d.connection.whenIdle();
}

describe('a catch-up sent in pages', () => {
  let proxy: SyncProxy;
  beforeAll(async () => {
    proxy = await startSyncProxy(() => server.url);
  });
  afterAll(async () => {
    await proxy.close();
  });
  afterEach(() => {
    Object.assign(proxy.faults, { pageEntries: 0, pageGapMs: 5, failRead: () => false });
  });

  it('applies every page and folds only after the page without "more"', async () => {
    const name = fresh();
    const a = dev(0, { name });
    const words = Array.from({ length: 10 }, (_, i) => `w${i} `);
    await typeAcknowledged(a, words);
    Object.assign(proxy.faults, { pageEntries: 3, pageGapMs: 40 });
    const b = device(proxy.url, TOKENS[1]!, { name });
    open.push(b);
    await until(() => b.sent.some((m) => m.t === 'snap'), 10_000, 'a fold');
    const pages = b.timeline.filter((c) => c.dir === 'in' && c.message.t === 'sync');
    expect(pages.length).toBeGreaterThan(2);
    expect(pages.slice(0, -1).every((c) => c.message.more === true)).toBe(true);
    const lastPage = b.timeline.indexOf(pages.at(-1)!);
    const fold = b.timeline.findIndex((c) => c.dir === 'out' && c.message.t === 'snap');
    expect(fold).toBeGreaterThan(lastPage);
    expect(b.timeline[fold]!.message.clock).toBe(pages.at(-1)!.message.clock);
    expect(b.text()).toBe(words.join(''));
    // Its whole-state upload after the catch-up is acknowledged after the fold was sent.
    await until(() => b.connection.cursor(name) === a.connection.cursor(name) && b.connection.cursor(name) > words.length, 5000, 'cursors meet');
  });

  it('a socket lost between pages resumes after the last page applied, however far its own acks went', async () => {
    const name = fresh();
    const a = dev(0, { name });
    const words = Array.from({ length: 12 }, (_, i) => `a${i} `);
    await typeAcknowledged(a, words);
    Object.assign(proxy.faults, { pageEntries: 2, pageGapMs: 400 });
    const b = device(proxy.url, TOKENS[1]!, { name });
    open.push(b);
    await until(() => b.received.some((m) => m.t === 'sync' && m.more === true), 10_000, 'the first page');
    await b.connection.whenIdle();
    // Its own edit is acknowledged at once, with a clock above every page still to come.
    b.doc.getText('md').insert(0, 'B! ');
    await until(() => b.received.some((m) => m.t === 'ack'), 5000, "b's ack");
    await b.connection.whenIdle();
    const firstPage = b.received.find((m) => m.t === 'sync')!.clock as number;
    expect(b.connection.cursor(name)).toBeLessThanOrEqual(firstPage);
    proxy.dropAll();
    proxy.faults.pageEntries = 0;
    await until(() => b.text() === `B! ${words.join('')}`, 15_000, 'every page after the reconnection');
    await until(() => a.text() === b.text(), 5000, 'a has b');
  });

  it('a full replay gathers every page before it counts, and folds at the last page', async () => {
    const name = fresh();
    const a = dev(0, { name });
    await typeAcknowledged(a, ['one ', 'two ', 'three ', 'four ', 'five ']);
    const b = dev(1, { name });
    await until(() => b.text() === 'one two three four five ' && b.connection.cursor(name) >= 5, 5000, 'b caught up');
    b.close();
    await typeAcknowledged(a, ['six ', 'seven ', 'eight ', 'nine ', 'ten ']);
    // b comes back to a server that knows less than its cursor claims: a full replay, in pages.
    const storedCursor = b.connection.cursor(name);
    const key = syncClockStorageKey(proxy.url, TOKENS[1]!);
    localStorage.setItem(key, JSON.stringify({ [name]: storedCursor + 50 }));
    Object.assign(proxy.faults, { pageEntries: 2, pageGapMs: 40 });
    const again = device(proxy.url, TOKENS[1]!, { name, doc: b.doc });
    open.push(again);
    await until(() => again.sent.some((m) => m.t === 'snap'), 10_000, 'the fold after the replay');
    const replay = again.sent.find((m) => m.t === 'sub' && typeof m.requestId === 'string')!;
    const pages = again.timeline.filter((c) => c.dir === 'in' && c.message.t === 'sync' && c.message.requestId === replay.requestId);
    expect(pages.length).toBeGreaterThan(1);
    const fold = again.timeline.findIndex((c) => c.dir === 'out' && c.message.t === 'snap');
    expect(fold).toBeGreaterThan(again.timeline.indexOf(pages.at(-1)!));
    expect(again.timeline[fold]!.message.clock).toBe(pages.at(-1)!.message.clock);
  });
});

describe('entries that do not apply', () => {
  it('are skipped and reported in a plain space; the rest of a catch-up and later updates still land', async () => {
    const name = fresh();
    const a = dev(0, { name });
    await typeAcknowledged(a, ['one ']);
    // Long enough that a server cannot tell it from ciphertext, so it is stored.
    const notYjs = Buffer.from('neither a Yjs update nor a frame of one, only words').toString('base64');
    const bad = await pushRaw(server.url, TOKENS[0]!, name, notYjs);
    // A frame whose body does not inflate: read as a bare update, which it is not either.
    await pushRaw(server.url, TOKENS[0]!, name, Buffer.concat([Buffer.from('zeku'), Buffer.from([1]), Buffer.alloc(40, 0xff)]).toString('base64'));
    // An empty payload, where the server stores one.
    await pushRaw(server.url, TOKENS[0]!, name, '').catch(() => undefined);
    await typeAcknowledged(a, ['two ']);
    const b = dev(1, { name });
    await until(() => b.text() === 'one two ', 5000, 'the entries around the bad ones');
    await b.connection.whenIdle();
    const skipped = 'a change from the server could not be applied and was skipped';
    expect(b.reasons).toContain(skipped);
    expect(b.reasons).not.toContain('Some data did not decrypt — it may belong to another password');
    expect(b.connection.cursor(name)).toBeLessThan(bad);
    // Live: a bad update in between does not stop the next.
    const liveBad = await pushRaw(server.url, TOKENS[0]!, name, notYjs);
    await typeAcknowledged(a, ['three']);
    await until(() => b.text() === 'one two three', 5000, 'the live update after the bad one');
    await b.connection.whenIdle();
    expect(b.connection.cursor(name)).toBeLessThan(bad);
    expect(b.connection.cursor(name)).toBeLessThan(liveBad);
    // Its own edits still go out and clear the alarm once acknowledged.
    type(b, '!');
    await until(() => a.text() === 'one two three!', 5000, "b's edit at a");
    await until(() => b.connection.status === 'online', 5000, 'alarm cleared');
    expect(b.connection.cursor(name)).toBeLessThan(bad);
  });

  it('an update that does not decrypt holds the cursor below it, whatever arrives later', async () => {
    const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    const foreign = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    const name = fresh();
    const a = dev(0, { name, key });
    const b = dev(1, { name, key });
    await typeAcknowledged(a, ['sealed ']);
    await until(() => b.text() === 'sealed ', 5000, 'b decrypts');
    const stranger = dev(2, { name, key: foreign });
    await until(() => stranger.connection.status === 'refused', 5000, 'stranger refused');
    type(stranger, 'foreign');
    await until(() => b.received.some((m) => m.t === 'update' && !a.received.some((n) => n.t === 'ack' && n.clock === m.clock)), 5000, 'the foreign update');
    const foreignClock = b.received.filter((m) => m.t === 'update').at(-1)!.clock as number;
    await typeAcknowledged(a, ['after']);
    await until(() => b.text() === 'sealed after', 5000, 'the update after it');
    // b's own acknowledged edit may not lift it either.
    const acks = b.received.filter((m) => m.t === 'ack').length;
    type(b, '.');
    await until(() => b.received.filter((m) => m.t === 'ack').length > acks, 5000, "b's ack");
    await b.connection.whenIdle();
    expect(b.connection.cursor(name)).toBeLessThan(foreignClock);
    expect(b.connection.reason).toBe('Some data did not decrypt — it may belong to another password');
  });
});

describe('a refused catch-up read', () => {
  let proxy: SyncProxy;
  beforeAll(async () => {
    proxy = await startSyncProxy(() => server.url);
  });
  afterAll(async () => {
    await proxy.close();
  });

  /**
   * Device a stores its edits; reads of the document then fail until `reads.failing` is cleared, and
   * device b connects into that refusal and has its own edit acknowledged.
   */
  async function refusedReader(edits: string[], own: string) {
    const name = fresh();
    const a = dev(0, { name });
    await typeAcknowledged(a, edits);
    const reads = { failing: true };
    proxy.faults.failRead = (doc) => reads.failing && doc === name;
    const b = device(proxy.url, TOKENS[1]!, { name });
    open.push(b);
    await until(() => b.connection.status === 'refused', 5000, 'refused');
    const reason = b.connection.reason;
    // Its own edit reaches the server and is acknowledged with a clock above a's.
    type(b, own);
    await until(() => b.received.some((m) => m.t === 'ack'), 5000, "b's ack");
    await b.connection.whenIdle();
    return { name, a, b, reads, reason };
  }

  it('is asked again with back-off; meanwhile own acks move no cursor and nothing is folded', async () => {
    try {
      const { name, b, reads, reason } = await refusedReader(['x1 ', 'x2 ', 'x3 '], 'B ');
      expect(reason).toBe('the server could not send a document; trying again');
      expect(b.connection.cursor(name)).toBe(0);
      // A second refusal, then the read works.
      await until(() => b.sent.filter((m) => m.t === 'sub').length >= 2, 5000, 'asked again');
      expect(b.connection.status).toBe('refused');
      await until(() => b.received.filter((m) => m.t === 'error').length >= 2, 5000, 'second refusal');
      reads.failing = false;
      await until(() => b.text().includes('x1 x2 x3 '), 10_000, "a's edits after the retry");
      await until(() => b.connection.status === 'online', 5000, 'online');
      expect(b.connection.reason).toBe('');
      const subs = b.timeline.filter((c) => c.dir === 'out' && c.message.t === 'sub');
      expect(subs.length).toBeGreaterThanOrEqual(3);
      // No fold before the catch-up that worked.
      const firstSync = b.timeline.findIndex((c) => c.dir === 'in' && c.message.t === 'sync');
      const firstFold = b.timeline.findIndex((c) => c.dir === 'out' && c.message.t === 'snap');
      expect(firstSync).toBeGreaterThan(-1);
      expect(firstFold === -1 || firstFold > firstSync).toBe(true);
    } finally {
      proxy.faults.failRead = () => false;
    }
  });

  it("never makes another device's edits vanish from the server", async () => {
    try {
      const { name, a, b, reads } = await refusedReader(['keep1 ', 'keep2 ', 'keep3 '], 'mine ');
      a.close();
      // A reconnection with a working read: a fold at an overstated cursor would drop a's edits.
      reads.failing = false;
      proxy.dropAll();
      await until(() => b.text().includes('keep3'), 15_000, "b has a's edits");
      await b.connection.whenIdle();
      b.close();
      const observer = dev(2, { name });
      await until(() => observer.received.some((m) => m.t === 'sync'), 5000, 'observer caught up');
      await until(() => observer.text().includes('keep1 keep2 keep3') && observer.text().includes('mine'), 5000, 'everything on the server');
    } finally {
      proxy.faults.failRead = () => false;
    }
  });
});

describe('liveness and durability', () => {
  it('every message refreshes liveness: a socket that keeps answering is never taken for dead', async () => {
    let now = 10 ** 12;
    const a = dev(0, { name: fresh(), env: { now: () => now, setInterval: () => 0, clearInterval: () => undefined } });
    await until(() => a.connection.status === 'online');
    for (let beat = 0; beat < 4; beat += 1) {
      now += 40_000;
      const pongs = a.received.filter((m) => m.t === 'pong').length;
      a.connection.beat();
      expect(a.connection.status).toBe('online');
      await until(() => a.received.filter((m) => m.t === 'pong').length > pongs, 5000, 'pong');
    }
    expect(a.statuses).toEqual(['connecting', 'online']);
  });

  /** A store whose barrier can be held shut, as a slow disk would. */
  function slowStore() {
    const waiting: Array<() => void> = [];
    const store = {
      held: false,
      durable: () => (store.held ? new Promise<void>((resolve) => waiting.push(resolve)) : Promise.resolve()),
      release() {
        store.held = false;
        for (const resolve of waiting.splice(0)) resolve();
      },
    };
    return store;
  }

  it.each(['a catch-up', 'a live update', 'its own acknowledged edit'])('after %s the cursor moves only once the local store is durable', async (kind) => {
    const name = fresh();
    const a = dev(0, { name });
    await typeAcknowledged(a, ['one ', 'two ', 'three ']);
    const store = slowStore();
    store.held = kind === 'a catch-up';
    const b = dev(1, { name, durable: store.durable });
    // The cursor as it was before the change arrived.
    let before = 0;
    if (kind === 'a catch-up') {
      await until(() => b.text() === 'one two three ', 5000, 'applied');
    } else {
      await until(() => b.text() === 'one two three ' && b.received.some((m) => m.t === 'ack'), 5000, 'caught up');
      await b.connection.whenIdle();
      before = b.connection.cursor(name);
      store.held = true;
      if (kind === 'a live update') {
        await typeAcknowledged(a, ['four']);
        await until(() => b.text() === 'one two three four', 5000, 'applied');
      } else {
        const acks = b.received.filter((m) => m.t === 'ack').length;
        type(b, 'mine');
        await until(() => b.received.filter((m) => m.t === 'ack').length > acks, 5000, 'acknowledged');
      }
    }
    const stored = () => (JSON.parse(localStorage.getItem(syncClockStorageKey(server.url, TOKENS[1]!)) ?? '{}') as Record<string, number>)[name] ?? 0;
    await new Promise((r) => setTimeout(r, 200));
    expect(b.connection.cursor(name)).toBe(before);
    expect(stored()).toBe(before);
    store.release();
    await until(() => b.connection.cursor(name) > before, 5000, 'the cursor after the barrier');
    expect(stored()).toBe(b.connection.cursor(name));
  });
});

describe("the server's own pages and refused reads", () => {
  /** Text that does not compress, so every entry keeps its size on the wire. */
  const noise = (length: number, seed: number) => {
    let x = seed;
    return Array.from({ length }, () => {
      x = (Math.imul(x, 1_103_515_245) + 12_345) >>> 0;
      return String.fromCharCode(33 + ((x >>> 16) % 89));
    }).join('');
  };

  it('a catch-up of a long journal arrives in pages, all applied, folded after the last', async () => {
    const own = await startSyncServer({ tokens: TOKENS, maxUpdateBytes: 4096, maxQueuedBytes: 12_000 });
    try {
      const name = 'space/root';
      const a = device(own.url, TOKENS[0]!, { name });
      open.push(a);
      await typeAcknowledged(a, Array.from({ length: 16 }, (_, i) => noise(500, i + 1)));
      const b = device(own.url, TOKENS[1]!, { name });
      open.push(b);
      await until(() => b.text() === a.text(), 10_000, 'every page applied');
      await until(() => b.sent.some((m) => m.t === 'snap'), 10_000, 'a fold');
      const pages = b.timeline.filter((c) => c.dir === 'in' && c.message.t === 'sync');
      expect(pages.length).toBeGreaterThan(2);
      expect(pages.slice(0, -1).every((c) => c.message.more === true)).toBe(true);
      expect(pages.at(-1)!.message.more).toBeUndefined();
      // Pages arrive faster than they are applied, so the order on the socket proves little: the
      // fold's clock shows which page it followed.
      const folds = b.sent.filter((m) => m.t === 'snap');
      expect(folds.map((m) => m.clock)).toEqual([pages.at(-1)!.message.clock]);
    } finally {
      await own.cleanup();
    }
  });

  it('a read the server could not make is asked for again until it works', async () => {
    const own = await startSyncServer({ tokens: TOKENS, readFaults: true });
    try {
      const name = 'space/root';
      const a = device(own.url, TOKENS[0]!, { name });
      open.push(a);
      await typeAcknowledged(a, ['r1 ', 'r2 ', 'r3 ']);
      own.failReads('ff');
      const b = device(own.url, TOKENS[1]!, { name });
      open.push(b);
      await until(() => b.connection.status === 'refused', 5000, 'refused');
      type(b, 'B ');
      await until(() => b.received.some((m) => m.t === 'ack'), 5000, "b's ack");
      await b.connection.whenIdle();
      expect(b.connection.cursor(name)).toBe(0);
      await until(() => b.text().includes('r1 r2 r3 '), 10_000, 'the third read');
      await until(() => b.connection.status === 'online', 5000, 'online');
      expect(b.received.filter((m) => m.t === 'error' && m.message === 'storage-failed')).toHaveLength(2);
      await until(() => a.text().includes('B '), 5000, "b's edit at a");
    } finally {
      await own.cleanup();
    }
  });
});
