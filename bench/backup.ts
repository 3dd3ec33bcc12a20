// Backup files, restore and the Markdown transfer over the 10,000-note fixture, in Debian's Chromium
// through the test build's hook into the real store: saving the active space's backup, the deep
// check of the file, the restore at the next start (wipe, copy, every body durable), the Markdown
// export and the import of that export, each timed in the page. Memory while saving is the used
// JavaScript heap (performance.memory with precise figures switched on), sampled every 2 ms in the
// page and once more at the end, above the heap before the save: garbage not yet collected counts,
// and a synchronous stretch shows only at its edges. Each figure is printed as it is measured, with
// the load average beside it. Prints its figures; it asserts nothing. BACKUP_BENCH_NOTES sets another size.
import { execSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { SourceMapConsumer } from 'source-map-js';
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
  callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number };
}

/** The build's source maps, so that a profile names our own functions and files, not the minified ones. */
const sourceMaps = new Map<string, SourceMapConsumer | null>();

function sourceName(frame: ProfileNode['callFrame']): string {
  const file = frame.url.split('/').pop() ?? '';
  const fallback = `${frame.functionName || '(anonymous)'} ${file}:${frame.lineNumber}`;
  if (!file.endsWith('.js')) return fallback;
  if (!sourceMaps.has(file)) {
    const map = `${BUILD_DIR}/assets/${file}.map`;
    sourceMaps.set(file, existsSync(map) ? new SourceMapConsumer(JSON.parse(readFileSync(map, 'utf8'))) : null);
  }
  const position = sourceMaps.get(file)?.originalPositionFor({ line: frame.lineNumber + 1, column: frame.columnNumber });
  if (!position?.source) return fallback;
  const source = position.source.replace(/^(\.\.\/)+/, '').replace(/^node_modules\//, '');
  return `${position.name ?? frame.functionName ?? '(anonymous)'} ${source}:${position.line}`;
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
    const name = sourceName(nodes.get(id)!.callFrame);
    self.set(name, (self.get(name) ?? 0) + (profile.timeDeltas[i] ?? 0));
  });
  console.log(`  profile of ${step}, self time:`);
  for (const [name, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 20)) console.log(`    ${(us / 1000).toFixed(0).padStart(6)} ms  ${name}`);
  await cdp.detach();
  return result;
}

const mb = (bytes: number) => `${(bytes / 1_048_576).toFixed(1)} MB`;
const seconds = (ms: number) => `${(ms / 1000).toFixed(2)} s`;
const load = () => execSync('cat /proc/loadavg').toString().split(' ').slice(0, 3).join(' ');

function report(line: string): void {
  console.log(`${line.padEnd(96)} [load ${load()}]`);
}

async function openPage(url: string, newPage: () => Promise<Page>): Promise<Page> {
  const page = await newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') console.error(`  page error: ${message.text()}`);
  });
  await page.goto(`${url}?bare`);
  await page.waitForFunction(() => 'backupBench' in ((window as { __zekuTest?: object }).__zekuTest ?? {}));
  return page;
}

const { rootUpdate, textEntries } = panelFixture(NOTES);

// A build and profile of its own per size, so that runs of two sizes never share a served folder.
const BENCH_NAME = `backup-${NOTES}`;
const BUILD_DIR = `build/dist-bench-${BENCH_NAME}`;
const bench = await openBenchBrowser(BENCH_NAME, ['--enable-precise-memory-info']);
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
  const save = await profiled(page, 'the save', () => page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.save()));
  report(`  backup file ${mb(save.bytes)}; saving it (every body read, checked and encoded) ${seconds(save.ms)}   target < 5 s`);
  if (save.heap) {
    const above = save.heap.peak - save.heap.base;
    report(`  peak heap while saving ${mb(above)} above the ${mb(save.heap.base)} before = ${(above / save.bytes).toFixed(2)} × the file (${save.heap.samples} samples)   target ≤ 3 ×`);
  }
  const validation = await profiled(page, 'the validation', () => page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.validate()));
  report(`  validation of the file ${seconds(validation)}   target < 5 s`);
  // Before the restore: the export only reads, and a slow restore then does not keep it from being measured.
  const exported = await profiled(page, 'the export', () => page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.exportMarkdown()));
  report(`  Markdown export: ${exported.files.toLocaleString('en')} files read, built and zipped (${mb(exported.zipBytes)}) ${seconds(exported.ms)}`);
  const request = await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.requestRestore());
  report(`  restore request stored (the file checked again) ${seconds(request)}`);
  await page.close();

  // ---- the restore at the next start ----
  page = await openPage(bench.url, newPage);
  const restore = await profiled(page, 'the start with the restore', () => page.evaluate(async () => {
    const hook = (window as unknown as HookWindow).__zekuTest;
    const started = performance.now();
    await hook.start();
    const ms = performance.now() - started;
    // The start's own milestones, in the order they were reached.
    const steps = performance
      .getEntriesByType('mark')
      .filter((mark) => mark.name.startsWith('zeku:start:') && mark.startTime >= started)
      .map((mark) => [mark.name.slice('zeku:start:'.length), mark.startTime - started] as const);
    return { ms, steps, notes: hook.backupBench.noteCount() };
  }));
  if (restore.notes !== listed) throw new Error(`the restore brought back ${restore.notes} notes of ${listed}`);
  report(`  start with the restore (checked, wiped, copied, every body durable) ${seconds(restore.ms)}   target < 10 s`);
  console.log(`    where it goes (since the start began): ${restore.steps.map(([name, at]) => `${name} ${seconds(at)}`).join(' → ')}`);
  await page.close();

  // ---- a plain start of the restored space, then the import of the Markdown export ----
  page = await openPage(bench.url, newPage);
  const plainStart = await page.evaluate(async () => {
    const started = performance.now();
    await (window as unknown as HookWindow).__zekuTest.start();
    return performance.now() - started;
  });
  report(`  a plain start of the restored space, for comparison ${seconds(plainStart)}`);
  // The import takes the files of an export made in this page.
  const again = await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.exportMarkdown());
  report(`  Markdown export of the restored space, again: ${seconds(again.ms)}`);
  const imported = await profiled(page, 'the import', () => page.evaluate(() => (window as unknown as HookWindow).__zekuTest.backupBench.importMarkdown()));
  report(`  Markdown import of that export: ${imported.notes.toLocaleString('en')} notes ${seconds(imported.ms)}`);
  await page.close();
} finally {
  await bench.close();
}
process.exit(0);
