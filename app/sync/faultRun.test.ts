// A seeded fault run: three devices, each with its own stored document, edit one shared document
// through the real server while sockets drop, the server is killed and restarted over the same
// data, devices restart over their own databases, catch-ups come in pages (the server's own and
// smaller ones cut by the relay in front of it) and the server's catch-up reads fail. Afterwards every edit made anywhere must be on every device and on the server.
//
// The seed is printed; SYNC_FAULT_SEED=<seed> replays its schedule of faults, SYNC_FAULT_RUNS=<n>
// runs n schedules one after another (one by default, which takes seconds).
import { afterAll, beforeAll, expect, it, vi } from 'vitest';
import { installFreshIndexedDB } from '../testing/indexedDB';
import { installLocalStorage } from '../testing/localStorage';
import { device, storedDevice, until, type StoredDevice } from '../testing/syncDevices';
import { startSyncProxy, type SyncProxy } from '../testing/syncProxy';
import { startSyncServer, type RunningServer } from '../testing/syncServer';
import { seededRandom } from '../../core/testing/seeded';

const RUNS = Math.max(1, Number(process.env.SYNC_FAULT_RUNS ?? 1) || 1);
const FIRST_SEED = process.env.SYNC_FAULT_SEED ? Number(process.env.SYNC_FAULT_SEED) : Math.floor(Math.random() * 2 ** 31);
const STEPS = 40;
const TOKENS = ['fault-a', 'fault-b', 'fault-c', 'fault-observer'];

vi.setConfig({ testTimeout: 60_000 * RUNS });

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

let server: RunningServer;
let proxy: SyncProxy;
beforeAll(async () => {
  installFreshIndexedDB();
  installLocalStorage();
  // Its catch-ups come in pages of about 3 KB, and its reads can be made to fail.
  server = await startSyncServer({ tokens: TOKENS, readFaults: true, maxUpdateBytes: 4096, maxQueuedBytes: 12_000 });
  proxy = await startSyncProxy(() => server.url);
});
afterAll(async () => {
  await proxy?.close();
  await server?.cleanup();
});

/** Word boundaries of the text: every edit is a whole word, so it can be found again intact. */
function boundaries(text: string): number[] {
  const at = [0];
  for (let i = 0; i < text.length; i += 1) if (text[i] === '>') at.push(i + 1);
  return at;
}

async function faultRun(seed: number): Promise<void> {
  const random = seededRandom(seed);
  const pick = <T,>(list: readonly T[]): T => list[Math.floor(random() * list.length)]!;
  const name = `fault-${seed}/root`;
  const devices: StoredDevice[] = [];
  for (const [i, token] of TOKENS.slice(0, 3).entries()) devices.push(await storedDevice(() => proxy.url, token, name, `fault-${seed}-${i}`));
  const written: string[] = [];
  const log: string[] = [];
  try {
    for (let step = 0; step < STEPS; step += 1) {
      const roll = random();
      const index = Math.floor(random() * devices.length);
      const target = devices[index]!;
      if (roll < 0.5) {
        const word = `<${index}.${step}>`;
        const text = target.current.doc.getText('md');
        text.insert(pick(boundaries(text.toString())), word);
        written.push(word);
        log.push(`${step}: device ${index} writes ${word}`);
      } else if (roll < 0.6) {
        proxy.dropAll();
        log.push(`${step}: every socket dropped`);
      } else if (roll < 0.67) {
        await server.stop('SIGKILL');
        await pause(Math.floor(random() * 200));
        await server.restart();
        log.push(`${step}: server killed and restarted`);
      } else if (roll < 0.77) {
        await target.restart();
        log.push(`${step}: device ${index} restarted`);
      } else if (roll < 0.87) {
        const plan = Array.from({ length: 1 + Math.floor(random() * 3) }, () => (random() < 0.7 ? 'f' : '.')).join('');
        server.failReads(plan);
        log.push(`${step}: the server's next catch-up reads go ${plan}`);
      } else {
        proxy.faults.pageEntries = Math.floor(random() * 4);
        log.push(`${step}: pages of ${proxy.faults.pageEntries || 'any number of'} entries`);
      }
      await pause(Math.floor(random() * 120));
    }
    server.failReads('');
    proxy.faults.pageEntries = 0;
    const complete = (text: string) => written.every((word) => text.includes(word));
    const explain = () => [`seed ${seed}`, ...log, ...devices.map((d, i) => `device ${i} (${d.current.connection.status}): ${d.text()}`)].join('\n');
    await until(() => devices.every((d) => complete(d.text()) && d.text() === devices[0]!.text()), 40_000, `convergence\n${explain()}`);
    for (const d of devices) await d.current.connection.whenIdle();
    // What the server holds on its own, read by a device that was never part of the run.
    const observer = device(server.url, TOKENS[3]!, { name });
    try {
      await until(() => complete(observer.text()), 15_000, `everything on the server\n${explain()}`);
      expect(observer.text().length).toBe(devices[0]!.text().length);
    } finally {
      observer.close();
    }
  } finally {
    for (const d of devices) await d.close();
  }
}

it('three devices converge through drops, server kills, restarts, pages and refused reads, losing nothing', async () => {
  for (let run = 0; run < RUNS; run += 1) {
    const seed = FIRST_SEED + run;
    console.log(`sync fault run: seed ${seed} (replay with SYNC_FAULT_SEED=${seed})`);
    await faultRun(seed);
  }
});
