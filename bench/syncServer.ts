// The sync server on loopback with simulated devices, beside the relays people use today on the
// same work in the same run: the y-websocket server (in memory) and Hocuspocus with its SQLite
// extension. Every relay gets the same real Yjs updates (one typed character each):
// - throughput: every client sends its updates at once; counted when a watching client has
//   received them all, and for relays that confirm pushes, when every push is confirmed;
// - fan-out: one update every 20 ms from a rotating sender, the delay to each other client;
// - catch-up: a new client joining a document of 10,000 updates;
// - memory per idle connection: the fresh relay's RSS growth over 1,000 joined clients.
// Prints its figures; it asserts nothing.
import * as Y from 'yjs';
import { percentile } from './fixtures/figures';
import { hocuspocusRelay, installRelays, rssKiB, yWebsocketRelay, zekuRelay, type Relay, type RelayClient } from './fixtures/relays';

/** One device typing: `count` updates of one character each, in order. */
function typedUpdates(count: number, clientId: number): Uint8Array[] {
  const doc = new Y.Doc();
  doc.clientID = clientId;
  const updates: Uint8Array[] = [];
  doc.on('update', (update: Uint8Array) => updates.push(update));
  const text = doc.getText('md');
  for (let i = 0; i < count; i++) text.insert(text.length, 'x');
  doc.destroy();
  return updates;
}

const key = (update: Uint8Array) => Buffer.from(update).toString('base64');
let documents = 0;
const freshDoc = (kind: string) => `${kind}-${++documents}-${Date.now()}`;

function join(relay: Relay, doc: string, count: number): Promise<RelayClient[]> {
  return Promise.all(Array.from({ length: count }, () => relay.join(doc)));
}

function closeAll(clients: RelayClient[]): void {
  for (const client of clients) client.close();
}

function countTo(target: number, subscribe: (listener: () => void) => void): Promise<void> {
  let seen = 0;
  return new Promise((done) => subscribe(() => ++seen === target && done()));
}

async function throughput(relay: Relay, clients: number, perClient: number) {
  const doc = freshDoc('throughput');
  const [watcher, ...pushers] = await join(relay, doc, clients + 1);
  const updates = pushers.map((_, i) => typedUpdates(perClient, 1000 + i));
  const delivered = countTo(clients * perClient, (listener) => watcher!.onUpdate(listener));
  const acked = relay.acknowledges ? countTo(clients * perClient, (listener) => pushers.forEach((p) => p.onAck(listener))) : null;
  const started = performance.now();
  pushers.forEach((pusher, i) => updates[i]!.forEach((update) => pusher.push(update)));
  await delivered;
  const deliveredAt = performance.now();
  await acked;
  const ackedAt = performance.now();
  closeAll([watcher!, ...pushers]);
  const total = clients * perClient;
  return { delivered: total / ((deliveredAt - started) / 1000), acked: acked ? total / ((ackedAt - started) / 1000) : null };
}

async function fanOut(relay: Relay, clients: number, rounds: number) {
  const doc = freshDoc('fan-out');
  const members = await join(relay, doc, clients);
  const sentAt = new Map<string, number>();
  const latencies: number[] = [];
  for (const member of members) member.onUpdate((update) => latencies.push(performance.now() - sentAt.get(key(update))!));
  const updates = members.map((_, i) => typedUpdates(Math.ceil(rounds / clients), 5000 + i));
  for (let round = 0; round < rounds; round++) {
    const update = updates[round % clients]![Math.floor(round / clients)]!;
    sentAt.set(key(update), performance.now());
    members[round % clients]!.push(update);
    await new Promise((r) => setTimeout(r, 20));
  }
  await new Promise((r) => setTimeout(r, 500));
  closeAll(members);
  latencies.sort((a, b) => a - b);
  return { median: percentile(latencies, 50), p99: percentile(latencies, 99), samples: latencies.length, expected: rounds * (clients - 1) };
}

async function catchUp(relay: Relay, entries: number) {
  const doc = freshDoc('catch-up');
  const [writer, watcher] = await join(relay, doc, 2);
  const delivered = countTo(entries, (listener) => watcher!.onUpdate(listener));
  for (const update of typedUpdates(entries, 9000)) writer!.push(update);
  await delivered;
  closeAll([writer!, watcher!]);
  const started = performance.now();
  const reader = await relay.join(doc);
  const ms = performance.now() - started;
  reader.close();
  return ms;
}

async function idleMemory(relay: Relay, count: number) {
  const doc = freshDoc('idle');
  const before = rssKiB(relay.pid);
  const clients: RelayClient[] = [];
  for (let i = 0; i < count; i++) clients.push(await relay.join(doc));
  await new Promise((r) => setTimeout(r, 300));
  const after = rssKiB(relay.pid);
  closeAll(clients);
  return ((after - before) * 1024) / count;
}

interface Figures {
  name: string;
  rows: Map<string, number | null>;
}

async function measure(start: () => Promise<Relay>): Promise<Figures> {
  const relay = await start();
  const rows = new Map<string, number | null>();
  try {
    // First, while the relay is fresh: later runs leave freed memory behind that new connections reuse.
    rows.set('memory per idle connection KiB', (await idleMemory(relay, 1000)) / 1024);
    for (const [clients, perClient] of [
      [10, 500],
      [100, 50],
    ] as const) {
      const rate = await throughput(relay, clients, perClient);
      rows.set(`${clients} clients: delivered updates/s`, rate.delivered);
      rows.set(`${clients} clients: confirmed pushes/s`, rate.acked);
      const latency = await fanOut(relay, clients, 100);
      if (latency.samples < latency.expected) console.log(`  (${relay.name}: ${latency.samples} of ${latency.expected} fan-out deliveries arrived)`);
      rows.set(`${clients} clients: fan-out median ms`, latency.median);
      rows.set(`${clients} clients: fan-out p99 ms`, latency.p99);
    }
    rows.set('catch-up of 10,000 updates ms', await catchUp(relay, 10_000));
  } finally {
    await relay.stop();
  }
  return { name: relay.name, rows };
}

installRelays();
const results: Figures[] = [];
for (const start of [zekuRelay, yWebsocketRelay, hocuspocusRelay]) results.push(await measure(start));

const [ours, ...others] = results as [Figures, ...Figures[]];
const cell = (value: number | null | undefined) => (value === null || value === undefined ? '—' : value >= 100 ? value.toFixed(0) : value.toFixed(2));
const ratio = (mine: number | null | undefined, theirs: number | null | undefined) =>
  mine && theirs ? `${(mine / theirs).toFixed(2)}×` : '—';
console.log(`| figure | ${results.map((r) => r.name).join(' | ')} | ${others.map((o) => `ours / ${o.name.split(' ')[0]}`).join(' | ')} |`);
console.log(`|---|${results.map(() => '---').join('|')}|${others.map(() => '---').join('|')}|`);
for (const [row, mine] of ours.rows) {
  console.log(`| ${row} | ${results.map((r) => cell(r.rows.get(row))).join(' | ')} | ${others.map((o) => ratio(mine, o.rows.get(row))).join(' | ')} |`);
}
console.log('targets: throughput at least the y-websocket server and above Hocuspocus; fan-out p99 < 10 ms at 100 clients; catch-up < 200 ms');
console.log('the Node relays answer a join with one merged state; ours sends the journal entries themselves');
process.exit(0);
