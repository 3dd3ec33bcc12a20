// Backup files, restore and the Markdown transfer over the 10,000-note fixture, in Debian's Chromium
// through the test build's hook into the real store: saving the active space's backup, the deep
// check of the file, the restore at the next start (wipe, copy, every body durable), the Markdown
// export and the import of that export, each timed in the page. Memory while saving is the used
// JavaScript heap, sampled every 2 ms in the page (precise figures switched on), and
// the heap size V8 reports before each garbage collection during the save (its GC trace), which
// also sees inside long synchronous stretches that no sampler can interrupt.
// Prints its figures; it asserts nothing. BACKUP_BENCH_NOTES sets another size.
import { execSync } from 'node:child_process';
import type { Page } from 'playwright-core';
import type { ZekuTestHook } from '../app/testing/e2eHook';
import { openBenchBrowser } from './fixtures/benchBrowser';
import { panelFixture } from './fixtures/panelFixture';

const NOTES = Number(process.env.BACKUP_BENCH_NOTES ?? 10_000);
const SEED_CHUNK = 500;

type HookWindow = Window & { __zekuTest: ZekuTestHook };

/** With BACKUP_BENCH_PROFILE set, each step runs under the CDP profiler and its hottest functions are printed. */
const PROFILE = Boolean(process.env.BACKUP_BENCH_PROFILE);

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
}

async function profiled<T>(page: Page, step: string, run: () => Promise<T>): Promise<T> {
  if (!PROFILE) return run();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  const result = await run();
  const { profile } = (await cdp.send('Profiler.stop')) as unknown as { profile: { nodes: ProfileNode[]; samples: number[]; timeDeltas: number[] } };
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  const self = new Map<string, number>();
  profile.samples.forEach((id, i) => {
    const frame = nodes.get(id)!.callFrame;
    const name = `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}:${frame.lineNumber}`;
    self.set(name, (self.get(name) ?? 0) + (profile.timeDeltas[i] ?? 0));
  });
  console.log(`  profile of ${step}, self time:`);
  for (const [name, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 14)) console.log(`    ${(us / 1000).toFixed(0).padStart(6)} ms  ${name}`);
  await cdp.detach();
  return result;
}

const mb = (bytes: number) => `${(bytes / 1_048_576).toFixed(1)} MB`;
const seconds = (ms: number) => `${(ms / 1000).toFixed(2)} s`;
const load = () => execSync('cat /proc/loadavg').toString().split(' ').slice(0, 3).join(' ');

/** Heap sizes (MB) before each collection, from V8's GC trace lines on the browser's output. */
const gcHeapLines: { at: number; beforeMb: number }[] = [];
function watchGcTrace(line: string): void {
  // "[pid:0x...]   1234 ms: Scavenge 12.3 (15.0) -> 10.1 (15.0) MB, ..."
  const match = /:\s*(?:Scavenge|Mark-Compact|Mark-sweep|Minor Mark-Compact|Mark-Compact \(reduce\))[^0-9]*([0-9.]+) \([0-9.]+\) -> ([0-9.]+)/.exec(line);
  if (match) gcHeapLines.push({ at: Date.now(), beforeMb: Number(match[1]) });
}

async function openPage(url: string, newPage: () => Promise<Page>): Promise<Page> {
  const page = await newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') console.error(`  page error: ${message.text()}`);
    else watchGcTrace(message.text());
  });
  await page.goto(`${url}?bare`);
  await page.waitForFunction(() => 'backupBench' in ((window as { __zekuTest?: object }).__zekuTest ?? {}));
  return page;
}

const { rootUpdate, textEntries } = panelFixture(NOTES);

const bench = await openBenchBrowser('backup', ['--enable-precise-memory-info', '--js-flags=--trace-gc'], watchGcTrace);
const newPage = () => bench.context.newPage();
try {
  // ---- the stored space: root document, search texts, one body database per note ----
  const seeded = performance.now();
  const seed = await bench.seedRoot(rootUpdate);
  for (let i = 0; i < textEntries.length; i += SEED_CHUNK) {
    const chunk = textEntries.slice(i, i + SEED_CHUNK);
    await seed.evaluate((entries) => (window as unknown as HookWindow).__zekuTest.panelBench.storeTexts(entries), chunk);
    await seed.evaluate((entries) => (window as unknown as HookWindow).__zekuTest.backupBench.storeBodies(entries), chunk);
  }
  await seed.close();
  console.log(`Chromium, ${NOTES.toLocaleString('en')} notes stored with their bodies (seeded in ${seconds(performance.now() - seeded)})`);

  // ---- save, check, request the restore ----
  let page = await openPage(bench.url, newPage);
  await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.start());
  const listed = await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.noteCount());
  const loadBefore = load();
  const gcFrom = Date.now();
  const save = await profiled(page, 'the save', () => page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.save()));
  const gcPeak = Math.max(0, ...gcHeapLines.filter((line) => line.at >= gcFrom).map((line) => line.beforeMb * 1_048_576));
  const validation = await profiled(page, 'the validation', () => page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.validate()));
  const request = await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.requestRestore());
  await page.close();

  // ---- the restore at the next start ----
  page = await openPage(bench.url, newPage);
  const restore = await profiled(page, 'the start with the restore', () => page.evaluate(async () => {
    const hook = (window as unknown as HookWindow).__zekuTest;
    const started = performance.now();
    await hook.start();
    return { ms: performance.now() - started, notes: hook.backupBench.noteCount() };
  }));
  if (restore.notes !== listed) throw new Error(`the restore brought back ${restore.notes} notes of ${listed}`);
  await page.close();

  // ---- a plain start of the restored space, then the Markdown export and its import ----
  page = await openPage(bench.url, newPage);
  const plainStart = await page.evaluate(async () => {
    const started = performance.now();
    await (window as unknown as HookWindow).__zekuTest.start();
    return performance.now() - started;
  });
  const exported = await profiled(page, 'the export', () => page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.exportMarkdown()));
  const imported = await profiled(page, 'the import', () => page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.importMarkdown()));
  const loadAfter = load();
  await page.close();

  const heap = save.heap;
  console.log(`  backup file ${mb(save.bytes)}`);
  console.log(`  backup (every body read and encoded, file checked) ${seconds(save.ms)}   target < 5 s`);
  console.log(`  validation of the file                             ${seconds(validation)}   target < 5 s`);
  console.log(`  restore request stored (file checked again)        ${seconds(request)}`);
  console.log(`  start with the restore (wipe, copy, bodies durable) ${seconds(restore.ms)}   target < 10 s   (a plain start of the restored space: ${seconds(plainStart)})`);
  console.log(`  Markdown export (${exported.files.toLocaleString('en')} files read, built and zipped, ${mb(exported.zipBytes)}) ${seconds(exported.ms)}`);
  console.log(`  Markdown import of that export (${imported.notes.toLocaleString('en')} notes) ${seconds(imported.ms)}`);
  if (heap) {
    const sampled = heap.peak - heap.base;
    console.log(
      `  peak memory while saving, sampled heap: ${mb(sampled)} above the ${mb(heap.base)} before = ${(sampled / save.bytes).toFixed(2)} × the file (${heap.samples} samples)   target ≤ 3 ×`,
    );
  }
  if (gcPeak > 0 && heap) {
    const traced = gcPeak - heap.base;
    console.log(`  peak memory while saving, V8 GC trace: heap ${mb(gcPeak)} before its largest collection = ${mb(traced)} above the start = ${(traced / save.bytes).toFixed(2)} × the file`);
  }
  if (gcHeapLines.length === 0) console.log('  (no GC trace reached the benchmark: the renderer\'s output is not the browser\'s)');
  console.log(`  load average before ${loadBefore}, after ${loadAfter} (2 cores, shared)`);
} finally {
  await bench.close();
}
process.exit(0);
