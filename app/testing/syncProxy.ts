// A loopback relay between devices and the real sync server that injects what a network and a
// struggling server do: it cuts sockets, refuses catch-up reads ("storage-failed") and sends a
// catch-up as several pages ("more": true on all but the last) the way a server with a small send
// queue does. Everything else passes through unchanged, in order.
//
// Paging needs the clock of each entry of a reply. This server numbers a document's entries
// 1, 2, 3 … without gaps and sends the snapshot (at its own clock) first, so the entries of a reply
// run up to its latest clock one by one.
import { WebSocketServer, WebSocket, type RawData } from 'ws';
import type { AddressInfo } from 'node:net';

export interface ProxyFaults {
  /** Entries per page of a catch-up; 0 sends every catch-up whole. */
  pageEntries: number;
  /** Called for every catch-up reply; true refuses it as the server does when its read fails. */
  failRead: (doc: string) => boolean;
  /** Milliseconds between two pages, so that acknowledgements overtake them. */
  pageGapMs: number;
}

export interface SyncProxy {
  readonly url: string;
  readonly faults: ProxyFaults;
  /** Closes every open pair of sockets at once, as a network drop does. */
  dropAll(): void;
  /** Server messages as the devices received them, in order, per connection. */
  readonly delivered: Array<Record<string, unknown>>;
  close(): Promise<void>;
}

/** Splits one catch-up reply into pages following the paging contract. */
export function pageReply(reply: Record<string, unknown>, pageEntries: number): Array<Record<string, unknown>> {
  const updates = reply.updates as string[];
  const latest = reply.clock as number;
  if (pageEntries <= 0 || updates.length <= pageEntries) return [reply];
  // Entries after the cursor are since+1 … latest; anything more in front is the snapshot.
  const first = latest - updates.length + 1;
  const clocks = updates.map((_, i) => first + i);
  const pages: Array<Record<string, unknown>> = [];
  for (let start = 0; start < updates.length; start += pageEntries) {
    const slice = updates.slice(start, start + pageEntries);
    const last = start + pageEntries >= updates.length;
    const { requestId, journal, ...rest } = reply;
    const page: Record<string, unknown> = { ...rest, clock: last ? latest : clocks[start + slice.length - 1], updates: slice };
    if (!last) page.more = true;
    if (requestId !== undefined) page.requestId = requestId;
    if (last && journal !== undefined) page.journal = journal;
    pages.push(page);
  }
  return pages;
}

export async function startSyncProxy(upstreamUrl: () => string, faults: Partial<ProxyFaults> = {}): Promise<SyncProxy> {
  const settings: ProxyFaults = { pageEntries: 0, failRead: () => false, pageGapMs: 5, ...faults };
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  const port = (server.address() as AddressInfo).port;
  const pairs = new Set<{ client: WebSocket; upstream: WebSocket }>();
  const delivered: Array<Record<string, unknown>> = [];

  server.on('connection', (client, request) => {
    const target = new URL(upstreamUrl());
    const asked = new URL(request.url ?? '/', 'http://x');
    target.pathname = asked.pathname;
    target.search = asked.search;
    const upstream = new WebSocket(target.toString());
    const pair = { client, upstream };
    pairs.add(pair);
    const early: RawData[] = [];
    /** Documents whose last read was refused: the server did not subscribe this socket to them. */
    const unsubscribed = new Set<string>();
    /** Documents whose pages are still going out, with what waits behind them. */
    const paging = new Map<string, string[]>();
    let chain: Promise<void> = Promise.resolve();

    const toClient = (text: string) => {
      if (client.readyState !== WebSocket.OPEN) return;
      delivered.push(JSON.parse(text) as Record<string, unknown>);
      client.send(text);
    };
    const end = () => {
      pairs.delete(pair);
      client.terminate();
      upstream.terminate();
    };
    client.on('message', (data) => {
      const text = data.toString();
      if (upstream.readyState === WebSocket.OPEN) upstream.send(text);
      else early.push(data);
    });
    upstream.on('open', () => {
      for (const data of early.splice(0)) upstream.send(data.toString());
    });
    upstream.on('message', (data) => {
      const text = data.toString();
      let message: Record<string, unknown>;
      try {
        message = JSON.parse(text) as Record<string, unknown>;
      } catch {
        toClient(text);
        return;
      }
      const doc = typeof message.doc === 'string' ? message.doc : undefined;
      if (message.t === 'sync' && doc !== undefined) {
        if (settings.failRead(doc)) {
          // The server sends this instead of the reply, and does not subscribe the socket.
          unsubscribed.add(doc);
          const refusal: Record<string, unknown> = { t: 'error', message: 'storage-failed', doc };
          if (message.requestId !== undefined) refusal.requestId = message.requestId;
          toClient(JSON.stringify(refusal));
          return;
        }
        unsubscribed.delete(doc);
        const pages = pageReply(message, settings.pageEntries);
        if (pages.length === 1) {
          toClient(text);
          return;
        }
        // Live updates of the document wait behind its last page; acknowledgements do not.
        paging.set(doc, []);
        chain = chain.then(async () => {
          for (const page of pages) {
            toClient(JSON.stringify(page));
            await new Promise((resolve) => setTimeout(resolve, settings.pageGapMs));
          }
          for (const held of paging.get(doc) ?? []) toClient(held);
          paging.delete(doc);
        });
        return;
      }
      if (message.t === 'update' && doc !== undefined) {
        if (unsubscribed.has(doc)) return;
        const held = paging.get(doc);
        if (held) {
          held.push(text);
          return;
        }
      }
      toClient(text);
    });
    client.on('close', end);
    upstream.on('close', end);
    client.on('error', end);
    upstream.on('error', end);
  });

  return {
    url: `ws://127.0.0.1:${port}/sync`,
    faults: settings,
    delivered,
    dropAll() {
      for (const pair of [...pairs]) {
        pairs.delete(pair);
        pair.client.terminate();
        pair.upstream.terminate();
      }
    },
    async close() {
      for (const pair of [...pairs]) {
        pair.client.terminate();
        pair.upstream.terminate();
      }
      pairs.clear();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}
