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

async function fanOut(server: RunningServer, clients: number, pushesPerClient: number) {
  const doc = `bench-${clients}-${Date.now()}`;
  const sockets = await Promise.all(Array.from({ length: clients }, () => connect(server)));
  await Promise.all(sockets.map((s) => {
    const reply = nextMessage(s, (m) => m.t === 'sync');
    s.send(JSON.stringify({ t: 'sub', doc, since: 0 }));
    return reply;
  }));
  // Every push carries its send time in its request id; each receiver notes the delay.
  const latencies: number[] = [];
  const total = clients * pushesPerClient;
  let acked = 0;
  let received = 0;
  const done = new Promise<void>((resolve) => {
    for (const socket of sockets) {
      socket.on('message', (data) => {
        const message = JSON.parse(data.toString()) as Message;
        if (message.t === 'ack') acked += 1;
        if (message.t === 'update') {
          received += 1;
          const sentAt = Number(Buffer.from(message.payload as string, 'base64').toString().split(':')[1]);
          latencies.push(performance.now() - sentAt);
        }
        if (acked === total && received === total * (clients - 1)) resolve();
      });
    }
  });
  const started = performance.now();
  // Each client keeps a few pushes in flight, as typing does.
  await Promise.all(
    sockets.map(async (socket, index) => {
      for (let k = 0; k < pushesPerClient; k += 1) {
        const payload = Buffer.from(`c${index}-${k}:${performance.now()}:`).toString('base64');
        socket.send(JSON.stringify({ t: 'push', doc, payload, requestId: `${k}` }));
        if (k % 4 === 3) await new Promise((r) => setImmediate(r));
      }
    }),
  );
  await done;
  const seconds = (performance.now() - started) / 1000;
  latencies.sort((a, b) => a - b);
  for (const socket of sockets) socket.close();
  return { pushesPerSecond: total / seconds, median: percentile(latencies, 50), p99: percentile(latencies, 99) };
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
    const figures = await fanOut(server, clients, clients === 10 ? 500 : 50);
    console.log(
      `${clients} clients: ${figures.pushesPerSecond.toFixed(0)} acknowledged pushes/s, fan-out median ${figures.median.toFixed(2)} ms, p99 ${figures.p99.toFixed(2)} ms`,
    );
  }
  const caught = await catchUp(server, 10_000);
  console.log(`catch-up of a ${caught.updates}-entry journal: ${caught.ms.toFixed(1)} ms`);
  console.log(`memory per idle connection: ${((await idleMemory(server, pid, 500)) / 1024).toFixed(1)} KiB (RSS growth over 500 connections)`);
  console.log('not measured here: the y-websocket and Hocuspocus servers on the same workload');
} finally {
  await server.cleanup();
}
