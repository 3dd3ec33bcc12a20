// The notes panel over 10,000 stored notes, in Debian's Chromium: start to an interactive list
// beside the bare decode of the same root document, a tag filter switch, a search keystroke until
// the list has updated, and scrolling the whole list. Then our search beside MiniSearch and
// FlexSearch over the same texts (in Node): index build, memory, per-keystroke time.
// Prints its figures; it asserts nothing.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import * as Y from 'yjs';
import MiniSearch from 'minisearch';
import { Document as FlexDocument } from 'flexsearch';
import { SearchCache, type SearchDoc } from '../core/search';
import { Workspace } from '../core/workspace';
import { generateTextFixture } from './fixtures/textFixture';
import { populateWorkspace } from './fixtures/workspaceFixture';
import { launchPersistentChromium, serveBuiltApp } from '../tests/e2e/support/browser';
import { buildTestApp } from '../tests/e2e/support/testBuild';
import { PLAIN_INSTALLATION_SCRIPT } from '../tests/e2e/support/workspace';
import type { ZekuTestHook } from '../app/testing/e2eHook';

const NOTES = 10_000;
const STARTS = 3;
const TYPED = ['garden plan', 'бюджет', 'zephyrine', 'meeting report'];

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))]!;
}
const median = (values: number[]) => percentile(values, 50);
const ms = (value: number) => `${value.toFixed(1)} ms`;

/** Every prefix of every phrase, as typed one key at a time. */
function keystrokes(): string[] {
  return TYPED.flatMap((phrase) => Array.from(phrase, (_, i) => phrase.slice(0, i + 1)));
}

// One search engine measured alone in a child process, so that no other index's garbage counts in
// its memory: `--engine N` prints its figures as JSON.
const engineArg = process.argv.indexOf('--engine');
const engineIndex = engineArg >= 0 ? Number(process.argv[engineArg + 1]) : -1;

// The stored workspace: the benchmark fixture's notes, titled and filled from the text fixture.
const texts = generateTextFixture(NOTES);
const workspace = new Workspace();
populateWorkspace(workspace, { notes: NOTES });
const noteIds = workspace.listNotes().map((note) => note.id);
workspace.transact(() => {
  noteIds.forEach((id, i) => workspace.notes.get(id)!.set('title', texts.docs[i]!.title));
});
workspace.runMigrations();
const rootUpdate = Y.encodeStateAsUpdate(workspace.doc);
const textEntries: [string, string][] = noteIds.map((id, i) => [id, texts.docs[i]!.text]);

if (engineIndex >= 0) {
  console.log(JSON.stringify(measureEngine(engineIndex)));
  process.exit(0);
}

// ---- Chromium ----
// A folder of its own: the browser tests rebuild theirs while they run.
const app = await serveBuiltApp(await buildTestApp('build/dist-bench-notes'));
const profile = mkdtempSync(join(tmpdir(), 'zeku-bench-notes-'));
const context = await launchPersistentChromium(profile);
// tsx names the functions it compiles with a helper that the page does not have.
await context.addInitScript({ content: 'globalThis.__name = (fn) => fn;' });
await context.addInitScript(PLAIN_INSTALLATION_SCRIPT);
try {
  const seed = await context.newPage();
  await seed.goto(`${app.url}?bare`);
  await seed.waitForFunction(() => 'panelBench' in ((window as { __zekuTest?: object }).__zekuTest ?? {}));
  await seed.evaluate((update) => (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.panelBench.storeRoot(update), Buffer.from(rootUpdate).toString('base64'));
  for (let i = 0; i < textEntries.length; i += 1000) {
    await seed.evaluate((chunk) => (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.panelBench.storeTexts(chunk), textEntries.slice(i, i + 1000));
  }
  const decodes: { readMs: number; decodeMs: number; notes: number }[] = [];
  for (let i = 0; i < STARTS; i++) {
    await seed.reload();
    await seed.waitForFunction(() => 'panelBench' in ((window as { __zekuTest?: object }).__zekuTest ?? {}));
    decodes.push(await seed.evaluate(() => (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.panelBench.decodeStoredRoot()));
  }
  await seed.close();

  const starts: { firstRow: number; interactive: number }[] = [];
  let page = null;
  for (let i = 0; i < STARTS; i++) {
    await page?.close();
    page = await context.newPage();
    await page.setViewportSize({ width: 1280, height: 820 });
    await page.addInitScript(() => {
      const marks: { firstRow?: number; interactive?: number } = {};
      (window as unknown as { __startMarks: typeof marks }).__startMarks = marks;
      const watch = new MutationObserver(() => {
        if (marks.firstRow !== undefined || !document.querySelector('.notes-scroll .note-row')) return;
        marks.firstRow = performance.now();
        watch.disconnect();
        // Interactive: the first task after the rows appeared gets to run.
        setTimeout(() => (marks.interactive = performance.now()), 0);
      });
      watch.observe(document, { childList: true, subtree: true });
    });
    await page.goto(app.url);
    await page.waitForFunction(() => (window as unknown as { __startMarks: { interactive?: number } }).__startMarks.interactive !== undefined, null, { timeout: 60_000 });
    starts.push(await page.evaluate(() => (window as unknown as { __startMarks: { firstRow: number; interactive: number } }).__startMarks));
  }
  if (!page) throw new Error('no page');

  // Measured inside the page: from the action until the list shows what it was asked for, and
  // until the next frame after that.
  const timings = await page.evaluate(async (typed) => {
    const list = () => document.querySelector<HTMLElement>('.notes-list')!;
    const channel = new MessageChannel();
    const tick = () => new Promise<void>((resolve) => {
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    });
    const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    async function until(check: () => boolean, started: number): Promise<[number, number]> {
      while (!check()) await tick();
      const shown = performance.now() - started;
      await nextFrame();
      return [shown, performance.now() - started];
    }
    const filters: [number, number][] = [];
    const tagRow = (name: string) => [...document.querySelectorAll<HTMLElement>('.tag-tree-row')].find((row) => row.dataset.tagBranch === name)!;
    const allRow = document.querySelector<HTMLElement>('[data-tag-root]')!;
    for (let round = 0; round < 5; round++) {
      for (const [element, expected] of [[tagRow('work'), 'tag:work'], [tagRow('home'), 'tag:home'], [tagRow('reading'), 'tag:reading'], [allRow, 'all']] as const) {
        await nextFrame();
        const started = performance.now();
        element.click();
        filters.push(await until(() => list().dataset.shownFilter === expected, started));
      }
    }
    const input = document.querySelector<HTMLInputElement>('.notes-list-header input')!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    const keys: [number, number][] = [];
    for (const query of typed) {
      await nextFrame();
      const started = performance.now();
      setValue.call(input, query);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      keys.push(await until(() => list().dataset.shownQuery === query, started));
    }
    setValue.call(input, '');
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await until(() => list().dataset.shownQuery === '', performance.now());
    const box = document.querySelector<HTMLElement>('.notes-scroll')!;
    const rows = box.scrollHeight / 60;
    const frames: number[] = [];
    await new Promise<void>((resolve) => {
      let last = 0;
      const step = (now: number) => {
        if (last !== 0) frames.push(now - last);
        last = now;
        if (box.scrollTop + box.clientHeight >= box.scrollHeight) return resolve();
        box.scrollTop += 1200;
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    return { filters, keys, frames, rows };
  }, keystrokes());

  const decodeTotal = decodes.map((d) => d.readMs + d.decodeMs);
  console.log(`Chromium, ${NOTES.toLocaleString('en')} notes stored (${decodes[0]!.notes} in the root document, ${(rootUpdate.length / 1e6).toFixed(1)} MB), ${STARTS} starts:`);
  console.log(`  bare decode of the root document: read ${ms(median(decodes.map((d) => d.readMs)))} + apply ${ms(median(decodes.map((d) => d.decodeMs)))} = ${ms(median(decodeTotal))} (median)`);
  console.log(`  start to the first rows: ${ms(median(starts.map((s) => s.firstRow)))}; to interactive: ${ms(median(starts.map((s) => s.interactive)))} (median; each: ${starts.map((s) => s.interactive.toFixed(0)).join(', ')} ms)`);
  console.log(`  start overhead beside the bare decode: ${ms(median(starts.map((s) => s.interactive)) - median(decodeTotal))}`);
  console.log(`  tag filter switch (${timings.filters.length}): until the list shows it median ${ms(median(timings.filters.map((f) => f[0])))}, max ${ms(Math.max(...timings.filters.map((f) => f[0])))}; until the next frame median ${ms(median(timings.filters.map((f) => f[1])))}, max ${ms(Math.max(...timings.filters.map((f) => f[1])))}   [target < 50 ms]`);
  console.log(`  search keystroke (${timings.keys.length}): until the list shows it p50 ${ms(median(timings.keys.map((k) => k[0])))}, p95 ${ms(percentile(timings.keys.map((k) => k[0]), 95))}; until the next frame p95 ${ms(percentile(timings.keys.map((k) => k[1]), 95))}   [target p95 < 16 ms]`);
  console.log(`  scrolling ${Math.round(timings.rows).toLocaleString('en')} rows top to bottom (${timings.frames.length} frames): longest frame ${ms(Math.max(...timings.frames))}, p95 ${ms(percentile(timings.frames, 95))}   [target: none > 32 ms]`);
} finally {
  await context.close();
  await app.close();
  rmSync(profile, { recursive: true, force: true });
}

// ---- Search libraries, in Node over the same texts ----
function heapAfter(): number {
  setFlagsFromString('--expose-gc');
  const gc = runInNewContext('gc') as () => void;
  gc();
  gc();
  return process.memoryUsage().heapUsed;
}

function searchDocsOfFixture(): SearchDoc[] {
  return noteIds.map((id, i) => ({ id, title: texts.docs[i]!.title, tags: workspace.getNote(id)!.tags, text: texts.docs[i]!.text }));
}

interface Engine {
  name: string;
  build(): unknown;
  query(index: unknown, query: string): unknown;
}
function engines(docs: SearchDoc[]): Engine[] {
  return [
    {
      name: 'ours (SearchCache: substring match over every text)',
      build: () => {
        const cache = new SearchCache();
        cache.search(docs, 'warm', { limit: 100 });
        return cache;
      },
      query: (cache, query) => (cache as SearchCache).search(docs, query, { limit: 100 }),
    },
    {
      name: 'MiniSearch 7 (prefix search, all terms)',
      build: () => {
        const index = new MiniSearch<SearchDoc>({ fields: ['title', 'tags', 'text'], extractField: (doc, field) => (field === 'tags' ? doc.tags.join(' ') : String(doc[field as keyof SearchDoc])) });
        index.addAll(docs);
        return index;
      },
      query: (index, query) => (index as MiniSearch<SearchDoc>).search(query, { prefix: true, combineWith: 'AND' }).slice(0, 100),
    },
    {
      name: 'FlexSearch 0.8 (document index, forward tokenizer)',
      build: () => {
        const index = new FlexDocument({ document: { id: 'id', index: ['title', 'tags', 'text'] }, tokenize: 'forward' });
        for (const doc of docs) index.add({ id: doc.id, title: doc.title, tags: doc.tags.join(' '), text: doc.text });
        return index;
      },
      query: (index, query) => (index as FlexDocument).search(query, { limit: 100 }),
    },
  ];
}

interface Figures {
  buildMs: number;
  memoryMB: number;
  p50: number;
  p95: number;
}
function measureEngine(which: number): Figures {
  const docs = searchDocsOfFixture();
  const engine = engines(docs)[which]!;
  const before = heapAfter();
  const started = performance.now();
  const index = engine.build();
  const buildMs = performance.now() - started;
  const memoryMB = (heapAfter() - before) / 1e6;
  const times: number[] = [];
  for (let round = 0; round < 3; round++) {
    for (const query of keystrokes()) {
      const t = performance.now();
      engine.query(index, query);
      times.push(performance.now() - t);
    }
  }
  return { buildMs, memoryMB, p50: median(times), p95: percentile(times, 95) };
}

const names = engines([]).map((engine) => engine.name);
const figures: Figures[] = names.map((_, i) => {
  const child = spawnSync(process.execPath, [...process.execArgv, process.argv[1]!, '--engine', String(i)], { encoding: 'utf8', maxBuffer: 1 << 20 });
  if (child.status !== 0) throw new Error(`engine ${i} failed: ${child.stderr}`);
  return JSON.parse(child.stdout.trim().split('\n').pop()!) as Figures;
});
const ours = figures[0]!;
console.log(`\nSearch over the same ${NOTES.toLocaleString('en')} texts (${(texts.characters / 1e6).toFixed(1)} M characters), in Node, ${keystrokes().length} keystrokes × 3:`);
names.forEach((name, i) => {
  const f = figures[i]!;
  const ratio = (a: number, b: number) => (b === 0 ? '–' : `${(a / b).toFixed(2)}×`);
  console.log(
    `  ${name}: build ${ms(f.buildMs)}, memory ${f.memoryMB.toFixed(1)} MB, keystroke p50 ${ms(f.p50)} p95 ${ms(f.p95)}` +
      (i === 0 ? '' : `  — against ours: build ${ratio(f.buildMs, ours.buildMs)}, memory ${ratio(f.memoryMB, ours.memoryMB)}, keystroke p95 ${ratio(f.p95, ours.p95)}`),
  );
});
console.log('  (the libraries match whole words and their prefixes; ours matches any substring, as the list and global search do)');
process.exit(0);
