// The sync server on loopback with simulated devices (Node WebSocket clients speaking the wire
// protocol): acknowledged pushes per second and fan-out latency at 10 and 100 clients, catch-up of
// a 10,000-entry journal, and memory per idle connection. The server is durable (SQLite, synced).
import { readFileSync } from 'node:fs';
import WebSocket from 'ws';
import { startSyncServer, type RunningServer } from '../app/testing/syncServer';

type Message = Record<string, unknown>;

function connect(server: RunningServer): Promise<WebSocket> {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`${server.url}?token=${server.token}`);
    socket.once('open', () => resolve(socket));
    socket.once('error', reject);
  });
}

function nextMessage(socket: WebSocket, accept: (m: Message) => boolean): Promise<Message> {
  return new Promise((resolve) => {
    const listener = (data: WebSocket.RawData) => {
      const message = JSON.parse(data.toString()) as Message;
      if (!accept(message)) return;
      socket.off('message', listener);
      resolve(message);
    };
    socket.on('message', listener);
  });
}

const PAYLOAD = Buffer.from('x'.repeat(40)).toString('base64'); // a keystroke's update is tens of bytes

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))]!;
}

async function subscribedClients(server: RunningServer, clients: number, doc: string): Promise<WebSocket[]> {
  const sockets = await Promise.all(Array.from({ length: clients }, () => connect(server)));
  await Promise.all(
    sockets.map((s) => {
      const reply = nextMessage(s, (m) => m.t === 'sync');
      s.send(JSON.stringify({ t: 'sub', doc, since: 0 }));
      return reply;
    }),
  );
  return sockets;
}

/** Every client pushes as fast as acknowledgements come back, with a few pushes in flight. */
async function throughput(server: RunningServer, clients: number, pushesPerClient: number) {
  const doc = `throughput-${clients}-${Date.now()}`;
  const sockets = await subscribedClients(server, clients, doc);
  const started = performance.now();
  await Promise.all(
    sockets.map(
      (socket) =>
        new Promise<void>((resolve) => {
          let sent = 0;
          let acked = 0;
          const send = () => socket.send(JSON.stringify({ t: 'push', doc, payload: PAYLOAD, requestId: `${sent++}` }));
          socket.on('message', (data) => {
            if ((JSON.parse(data.toString()) as Message).t !== 'ack') return;
            acked += 1;
            if (acked === pushesPerClient) resolve();
            else if (sent < pushesPerClient) send();
          });
          for (let i = 0; i < 4; i += 1) send();
        }),
    ),
  );
  const seconds = (performance.now() - started) / 1000;
  for (const socket of sockets) socket.close();
  return (clients * pushesPerClient) / seconds;
}

/** Paced like typing on a few devices at once; the delay from sending a push to each other client receiving it. */
async function fanOutLatency(server: RunningServer, clients: number, rounds: number) {
  const doc = `latency-${clients}-${Date.now()}`;
  const sockets = await subscribedClients(server, clients, doc);
  const latencies: number[] = [];
  for (const socket of sockets) {
    socket.on('message', (data) => {
      const message = JSON.parse(data.toString()) as Message;
      if (message.t !== 'update') return;
      latencies.push(performance.now() - Number(Buffer.from(message.payload as string, 'base64').toString()));
    });
  }
  for (let round = 0; round < rounds; round += 1) {
    const sender = sockets[round % sockets.length]!;
    sender.send(JSON.stringify({ t: 'push', doc, payload: Buffer.from(String(performance.now())).toString('base64') }));
    await new Promise((r) => setTimeout(r, 20));
  }
  await new Promise((r) => setTimeout(r, 500));
  for (const socket of sockets) socket.close();
  latencies.sort((a, b) => a - b);
  return { median: percentile(latencies, 50), p99: percentile(latencies, 99), samples: latencies.length };
}

async function catchUp(server: RunningServer, entries: number) {
  const doc = `catchup-${Date.now()}`;
  const writer = await connect(server);
  let acked = 0;
  const allAcked = new Promise<void>((resolve) =>
    writer.on('message', (data) => {
      if ((JSON.parse(data.toString()) as Message).t === 'ack' && ++acked === entries) resolve();
    }),
  );
  for (let i = 0; i < entries; i += 1) writer.send(JSON.stringify({ t: 'push', doc, payload: PAYLOAD, requestId: `${i}` }));
  await allAcked;
  writer.close();
  const reader = await connect(server);
  const started = performance.now();
  const reply = nextMessage(reader, (m) => m.t === 'sync');
  reader.send(JSON.stringify({ t: 'sub', doc, since: 0 }));
  const sync = await reply;
  const ms = performance.now() - started;
  reader.close();
  return { ms, updates: (sync.updates as unknown[]).length };
}

function rssKiB(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)![1]);
}

async function idleMemory(server: RunningServer, pid: number, count: number) {
  const before = rssKiB(pid);
  const sockets: WebSocket[] = [];
  for (let i = 0; i < count; i += 1) sockets.push(await connect(server));
  await new Promise((r) => setTimeout(r, 300));
  const after = rssKiB(pid);
  for (const socket of sockets) socket.close();
  return ((after - before) * 1024) / count;
}

const server = await startSyncServer();
try {
  const pid = server.pid;
  for (const clients of [10, 100]) {
    const rate = await throughput(server, clients, clients === 10 ? 1000 : 100);
    const latency = await fanOutLatency(server, clients, 100);
    console.log(
      `${clients} clients: ${rate.toFixed(0)} acknowledged pushes/s; fan-out median ${latency.median.toFixed(2)} ms, p99 ${latency.p99.toFixed(2)} ms (${latency.samples} deliveries)`,
    );
  }
  const caught = await catchUp(server, 10_000);
  console.log(`catch-up of a ${caught.updates}-entry journal: ${caught.ms.toFixed(1)} ms`);
  console.log(`memory per idle connection: ${((await idleMemory(server, pid, 500)) / 1024).toFixed(1)} KiB (RSS growth over 500 connections)`);
  console.log('not measured here: the y-websocket and Hocuspocus servers on the same workload');
} finally {
  await server.cleanup();
}
