// Simulated devices for sync tests: each is a document with its own connection, speaking to the
// real server through Node's WebSocket client. Every sync test uses this one harness; a stored
// device also keeps its document in its own database (fake IndexedDB) and can be restarted.
import WebSocket from 'ws';
import * as Y from 'yjs';
import { PlainPersistence } from '../plainPersistence';
import { SyncConnection, type SocketLike, type SyncStatus, type ConnectionEnvironment } from '../sync/connection';

/** One message on a device's socket, in the order it crossed: sent ("out") or received ("in"). */
export interface Crossing {
  dir: 'in' | 'out';
  message: Record<string, unknown>;
}

export interface Device {
  doc: Y.Doc;
  connection: SyncConnection;
  statuses: SyncStatus[];
  /** Every reason the connection gave, in order ('' when it cleared). */
  reasons: string[];
  timeline: Crossing[];
  /** Every message this device received or sent, parsed, in order. */
  received: Array<Record<string, unknown>>;
  sent: Array<Record<string, unknown>>;
  text(): string;
  close(): void;
}

export function nodeSocket(
  url: string,
  received?: Array<Record<string, unknown>>,
  sent?: Array<Record<string, unknown>>,
  timeline?: Crossing[],
): SocketLike {
  const socket = new WebSocket(url);
  if (received || timeline) {
    socket.on('message', (data, binary) => {
      if (binary) return;
      const message = JSON.parse(data.toString()) as Record<string, unknown>;
      received?.push(message);
      timeline?.push({ dir: 'in', message });
    });
  }
  if (sent || timeline) {
    const send = socket.send.bind(socket);
    socket.send = ((data: string) => {
      const message = JSON.parse(data) as Record<string, unknown>;
      sent?.push(message);
      timeline?.push({ dir: 'out', message });
      send(data);
    }) as typeof socket.send;
  }
  return socket as unknown as SocketLike;
}

export interface DeviceOptions {
  key?: CryptoKey | null;
  token?: string;
  name?: string;
  doc?: Y.Doc;
  ready?: Promise<void>;
  durable?: () => Promise<void>;
  env?: ConnectionEnvironment;
}

export function device(url: string, token: string, options: DeviceOptions = {}): Device {
  const doc = options.doc ?? new Y.Doc();
  const received: Array<Record<string, unknown>> = [];
  const sent: Array<Record<string, unknown>> = [];
  const timeline: Crossing[] = [];
  const connection = new SyncConnection(url, options.token ?? token, options.key ?? null, {
    openSocket: (target) => nodeSocket(target, received, sent, timeline),
    ...options.env,
  });
  const statuses: SyncStatus[] = [];
  const reasons: string[] = [];
  connection.subscribe((status) => {
    if (statuses.at(-1) !== status) statuses.push(status);
    if (reasons.at(-1) !== connection.reason) reasons.push(connection.reason);
  });
  connection.attach(doc, options.name ?? 'space/root', options.ready, options.durable);
  connection.connect();
  return { doc, connection, statuses, reasons, timeline, received, sent, text: () => doc.getText('md').toString(), close: () => connection.close() };
}

/**
 * A device whose document lives in its own database, the way the application stores a plain
 * space: changes from the server count only after that store's durability barrier. `restart` tears
 * the connection and the store down and builds both again over the same database and cursors.
 */
export interface StoredDevice {
  readonly current: Device;
  text(): string;
  restart(): Promise<void>;
  close(): Promise<void>;
}

export async function storedDevice(url: () => string, token: string, name: string, database: string): Promise<StoredDevice> {
  let store: PlainPersistence | null = null;
  let current: Device | null = null;
  const open = async () => {
    const doc = new Y.Doc();
    const opened = new PlainPersistence(database, doc);
    store = opened;
    const ready = new Promise<void>((resolve) => opened.once('synced', () => resolve()));
    current = device(url(), token, { name, doc, ready, durable: () => opened.barrier() });
    await ready;
  };
  const shut = async () => {
    current?.close();
    await store?.destroy();
    current = null;
    store = null;
  };
  await open();
  return {
    get current() {
      return current!;
    },
    text: () => current!.text(),
    async restart() {
      await shut();
      await open();
    },
    close: shut,
  };
}

export async function until(condition: () => boolean, timeoutMs = 10_000, what = 'condition'): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
