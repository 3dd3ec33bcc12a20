// The notes panel over 10,000 stored notes, in Debian's Chromium: start to an interactive list
// beside the bare decode of the same root document, a tag filter switch, a search keystroke until
// the list has updated, and scrolling the whole list. Then our search beside MiniSearch and
// FlexSearch over the same texts (in Node): index build, memory, per-keystroke time.
// Prints its figures; it asserts nothing.
import { spawnSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import MiniSearch from 'minisearch';
import { Document as FlexDocument } from 'flexsearch';
import { SearchCache, type SearchDoc } from '../core/search';
import { median, ms, percentile } from './fixtures/figures';
import { openBenchBrowser } from './fixtures/benchBrowser';
import { keystrokes, panelFixture } from './fixtures/panelFixture';
import { measurePanel, printPanelTimings, printStartSteps } from './fixtures/panelPage';
import type { StartMarks } from '../app/testing/panelBench';
import type { ZekuTestHook } from '../app/testing/e2eHook';

const NOTES = 10_000;
const STARTS = 3;

// One search engine measured alone in a child process, so that no other index's garbage counts in
// its memory: `--engine N` prints its figures as JSON.
const engineArg = process.argv.indexOf('--engine');
const engineIndex = engineArg >= 0 ? Number(process.argv[engineArg + 1]) : -1;

const { texts, workspace, noteIds, rootUpdate, textEntries } = panelFixture(NOTES);

if (engineIndex >= 0) {
  console.log(JSON.stringify(measureEngine(engineIndex)));
  process.exit(0);
}

// ---- Chromium ----
const bench = await openBenchBrowser('notes');
const { context } = bench;
const app = bench;
try {
  const seed = await bench.seedRoot(rootUpdate);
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

  const starts: Required<StartMarks>[] = [];
  let page = null;
  for (let i = 0; i < STARTS; i++) {
    await page?.close();
    page = await context.newPage();
    await page.setViewportSize({ width: 1280, height: 820 });
    await page.goto(app.url);
    await page.waitForFunction(() => (window as unknown as { __startMarks?: StartMarks }).__startMarks?.interactive !== undefined, null, { timeout: 60_000 });
    starts.push(await page.evaluate(() => (window as unknown as { __startMarks: Required<StartMarks> }).__startMarks));
  }
  if (!page) throw new Error('no page');

  const timings = await page.evaluate(measurePanel, keystrokes());

  const decodeTotal = decodes.map((d) => d.readMs + d.decodeMs);
  console.log(`Chromium, ${NOTES.toLocaleString('en')} notes stored (${decodes[0]!.notes} in the root document, ${(rootUpdate.length / 1e6).toFixed(1)} MB), ${STARTS} starts:`);
  console.log(`  bare decode of the root document: read ${ms(median(decodes.map((d) => d.readMs)))} + apply ${ms(median(decodes.map((d) => d.decodeMs)))} = ${ms(median(decodeTotal))} (median)`);
  console.log(`  start to the first rows: ${ms(median(starts.map((s) => s.firstRow)))}; to interactive: ${ms(median(starts.map((s) => s.interactive)))} (median; each: ${starts.map((s) => s.interactive.toFixed(0)).join(', ')} ms)`);
  console.log(`  start overhead beside the bare decode: ${ms(median(starts.map((s) => s.interactive)) - median(decodeTotal))}`);
  printStartSteps(starts);
  printPanelTimings(timings);
} finally {
  await bench.close();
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
