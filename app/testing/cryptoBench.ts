// Measurements of the encrypted store, shared by the Node benchmark and the test build (where the
// benchmark drives Chromium through the test hook), so both platforms run the same steps.
import * as Y from 'yjs';
import { sealSpace, unlockWithPassword } from '../../core/crypto';
import { EncryptedPersistence } from '../crypto/encryptedPersistence';
import { deleteDatabase } from '../storage';

export interface Spread {
  median: number;
  p99: number;
}

export interface CryptoFigures {
  /** One unlock: a 600,000-round derivation and an unwrap, per run. */
  derivationMs: number[];
  /** One keystroke-sized update from the edit until its record has committed. */
  appendMs: Spread;
  /** Opening a typical note: one snapshot and 300 keystroke records. */
  loadTypicalMs: Spread;
  /** Opening a 10 MB note (one snapshot). */
  loadLargeMs: Spread;
  /** The append that reaches the threshold: 300 records and a snapshot folded into one. */
  compactionMs: Spread;
  /** The same for the 10 MB note. */
  compactionLargeMs: Spread;
}

const PASSWORD = 'benchmark password 123';
const TYPICAL_NOTE = `# Meeting notes\n\n${'- a line of a typical note, with a [[link]] and #tag\n'.repeat(60)}`;
const KEYSTROKES = 300;

function spread(times: number[]): Spread {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
  return { median: at(0.5), p99: at(0.99) };
}

async function openStore(name: string, key: CryptoKey, compactEvery: number): Promise<{ store: EncryptedPersistence; doc: Y.Doc; ms: number }> {
  const doc = new Y.Doc({ gc: false });
  const start = performance.now();
  const store = new EncryptedPersistence(name, doc, key, compactEvery);
  await store.ready;
  return { store, doc, ms: performance.now() - start };
}

/** A note database holding its text as one snapshot followed by `records` keystroke records. */
async function seed(name: string, key: CryptoKey, text: string, records: number, appendMs?: number[]): Promise<void> {
  await deleteDatabase(name);
  const { store, doc } = await openStore(name, key, Number.MAX_SAFE_INTEGER);
  const md = doc.getText('md');
  md.insert(0, text);
  await store.whenIdle();
  for (let i = 0; i < records; i++) {
    const start = performance.now();
    md.insert(md.length, 'x');
    await store.whenIdle();
    appendMs?.push(performance.now() - start);
  }
  await store.destroy();
}

async function timeLoads(name: string, key: CryptoKey, runs: number): Promise<Spread> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const { store, ms } = await openStore(name, key, Number.MAX_SAFE_INTEGER);
    times.push(ms);
    await store.destroy();
  }
  return spread(times);
}

async function timeCompactions(name: string, key: CryptoKey, text: string, runs: number): Promise<Spread> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    await seed(name, key, text, KEYSTROKES - 1);
    // Loaded with 300 records, the next append reaches the threshold and compacts.
    const { store, doc } = await openStore(name, key, KEYSTROKES + 1);
    const start = performance.now();
    doc.getText('md').insert(0, 'y');
    await store.whenIdle();
    times.push(performance.now() - start);
    await store.destroy();
  }
  return spread(times);
}

export async function measureCryptoStore(): Promise<CryptoFigures> {
  const sealed = await sealSpace(PASSWORD);
  const derivationMs: number[] = [];
  for (let i = 0; i < 3; i++) {
    const start = performance.now();
    await unlockWithPassword(sealed.envelope, PASSWORD);
    derivationMs.push(performance.now() - start);
  }
  const key = sealed.masterKey;

  const appendTimes: number[] = [];
  await seed('zeku:bench:typical', key, TYPICAL_NOTE, KEYSTROKES, appendTimes);
  const loadTypicalMs = await timeLoads('zeku:bench:typical', key, 15);
  const compactionMs = await timeCompactions('zeku:bench:compact', key, TYPICAL_NOTE, 5);

  const large = 'lorem ipsum dolor sit amet, consectetur adipiscing '.repeat(10 * 1024 * 1024 / 51);
  await seed('zeku:bench:large', key, large, 0);
  const loadLargeMs = await timeLoads('zeku:bench:large', key, 3);
  const compactionLargeMs = await timeCompactions('zeku:bench:large-compact', key, large, 1);

  for (const name of ['typical', 'compact', 'large', 'large-compact']) await deleteDatabase(`zeku:bench:${name}`);
  return { derivationMs, appendMs: spread(appendTimes), loadTypicalMs, loadLargeMs, compactionMs, compactionLargeMs };
}
