// Backup files over the 10,000-note fixture: saving the active space's backup, the deep check of
// the file, and restoring it into a wiped space at start-up, with the peak memory while saving.
// IndexedDB is fake-indexeddb in Node (slower than a browser's): the times are upper bounds.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { installFreshIndexedDB } from '../app/testing/indexedDB';
import { installLocalStorage } from '../app/testing/localStorage';
import { generateTextFixture } from './fixtures/textFixture';
import { populateWorkspace } from './fixtures/workspaceFixture';

const SIZE = Number(process.env.BACKUP_BENCH_NOTES ?? 10_000);
const BODY_WRITES_AT_ONCE = 16;

setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc') as () => void;

function heapInUse(): number {
  const usage = process.memoryUsage();
  return usage.heapUsed + usage.external + usage.arrayBuffers;
}

/** Runs `work` while sampling memory at every turn of the event loop; the peak above the start. */
async function withPeakMemory<T>(work: () => Promise<T>): Promise<{ result: T; peak: number }> {
  collect();
  const base = heapInUse();
  let peak = 0;
  const timer = setInterval(() => {
    peak = Math.max(peak, heapInUse() - base);
  }, 1);
  try {
    const result = await work();
    peak = Math.max(peak, heapInUse() - base);
    return { result, peak };
  } finally {
    clearInterval(timer);
  }
}

async function eachAtMost<T>(items: readonly T[], limit: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < items.length) await work(items[next++] as T);
  };
  await Promise.all(Array.from({ length: limit }, worker));
}

const mb = (bytes: number) => `${(bytes / 1_048_576).toFixed(1)} MB`;
const seconds = (ms: number) => `${(ms / 1000).toFixed(2)} s`;

/** The restore at the next start, in a process of its own: a fresh store takes the stored request. */
async function restorePhase(file: string): Promise<void> {
  const backup = readFileSync(file, 'utf8');
  const storage = await import('../app/storage');
  await storage.writePendingRestore({ backup, previousNoteIds: [] });
  const startup = await import('../app/restoreAtStartup');
  const store = await import('../app/store');
  const started = performance.now();
  const pending = await startup.prepareRestore();
  await store.initRootPersistence();
  await startup.completeRestore(pending!);
  const elapsed = performance.now() - started;
  const expected = Object.keys((JSON.parse(backup) as { noteBodies: object }).noteBodies).length;
  if (store.workspace.listNotes().length !== expected) throw new Error('the restore lost notes');
  console.log(`  restore at start-up (copy, bodies durable) ${seconds(elapsed)}   target < 10 s`);
}

/** The fixture written through the store, then the backup saved and checked. */
async function backupPhase(): Promise<void> {
  const store = await import('../app/store');
  const transfer = await import('../app/dataTransfer');
  await store.initRootPersistence();
  populateWorkspace(store.workspace, { notes: SIZE, tasks: Math.round(SIZE / 2), projects: 40 });
  const texts = generateTextFixture(SIZE).docs.map((doc) => doc.text);
  const notes = store.workspace.listNotes();
  await eachAtMost(
    notes.map((note, i) => [note.id, texts[i % texts.length]!] as const),
    BODY_WRITES_AT_ONCE,
    async ([id, text]) => {
      await store.withNoteBody(id, async (body) => {
        body.doc!.transact(() => body.insert(0, text));
        await store.persistenceBarrier(store.noteBodyStore(id)!);
      });
    },
  );
  await store.rootPersistenceBarrier();

  let started = performance.now();
  const { result: backup, peak } = await withPeakMemory(() => transfer.createPortableBackup());
  const saving = performance.now() - started;
  started = performance.now();
  transfer.validatePortableBackup(backup);
  const validation = performance.now() - started;

  const size = Buffer.byteLength(backup);
  console.log(`${SIZE.toLocaleString('en')} notes, ${Math.round(SIZE / 2).toLocaleString('en')} tasks; backup file ${mb(size)}`);
  console.log(`  backup (bodies read, encoded, checked) ${seconds(saving)}   target < 5 s`);
  console.log(`  validation of the file                ${seconds(validation)}   target < 5 s`);
  console.log(`  peak memory while saving              ${mb(peak)} = ${(peak / size).toFixed(2)} × the file   target ≤ 3 ×`);

  const folder = mkdtempSync(join(tmpdir(), 'zeku-bench-backup-'));
  const file = join(folder, 'backup.zeku');
  writeFileSync(file, backup);
  try {
    const child = spawnSync(process.execPath, [...process.execArgv, process.argv[1]!, '--restore', file], { stdio: 'inherit' });
    if (child.status !== 0) throw new Error('the restore phase failed');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

installFreshIndexedDB();
installLocalStorage();
const restoreAt = process.argv.indexOf('--restore');
if (restoreAt > 0) await restorePhase(process.argv[restoreAt + 1]!);
else await backupPhase();
process.exit(0);
