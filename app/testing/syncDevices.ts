// Simulated devices for sync tests: each is a document with its own connection, speaking to the
// real server through Node's WebSocket client. Every sync test uses this one harness.
import WebSocket from 'ws';
import * as Y from 'yjs';
import { SyncConnection, type SocketLike, type SyncStatus, type ConnectionEnvironment } from '../sync/connection';

export interface Device {
  doc: Y.Doc;
  connection: SyncConnection;
  statuses: SyncStatus[];
  /** Every message this device received or sent, parsed, in order. */
  received: Array<Record<string, unknown>>;
  sent: Array<Record<string, unknown>>;
  text(): string;
  close(): void;
}

export function nodeSocket(url: string, received?: Array<Record<string, unknown>>, sent?: Array<Record<string, unknown>>): SocketLike {
  const socket = new WebSocket(url);
  if (received) socket.on('message', (data, binary) => !binary && received.push(JSON.parse(data.toString()) as Record<string, unknown>));
  if (sent) {
    const send = socket.send.bind(socket);
    socket.send = ((data: string) => {
      sent.push(JSON.parse(data) as Record<string, unknown>);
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
  const connection = new SyncConnection(url, options.token ?? token, options.key ?? null, {
    openSocket: (target) => nodeSocket(target, received, sent),
    ...options.env,
  });
  const statuses: SyncStatus[] = [];
  connection.subscribe((status) => {
    if (statuses.at(-1) !== status) statuses.push(status);
  });
  connection.attach(doc, options.name ?? 'space/root', options.ready, options.durable);
  connection.connect();
  return { doc, connection, statuses, received, sent, text: () => doc.getText('md').toString(), close: () => connection.close() };
}

export async function until(condition: () => boolean, timeoutMs = 10_000, what = 'condition'): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
