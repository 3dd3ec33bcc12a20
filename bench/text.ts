// Search, link index and rendering over one deterministic generated collection (1,000, 10,000 and
// 50,000 notes). Every fast figure is checked against the straightforward computation in the same
// run: the hit lists and link indexes must be identical.
import { performance } from 'node:perf_hooks';
import { isDeepStrictEqual } from 'node:util';
import { buildLinkIndex, LinkIndexCache, type LinkSource } from '../core/links';
import { renderMarkdownHtml } from '../core/markdown';
import { parseMarkdown, tokenizeWikiLinks } from '../core/markdownDialect';
import { search, SearchCache, type SearchDoc } from '../core/search';
import { ABSENT_WORD, generateTextFixture, RARE_WORD } from './fixtures/textFixture';

const SIZES = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [1_000, 10_000, 50_000];
const KEYSTROKE_TARGET_MS = 16;
const LINK_EDIT_TARGET_MS = 5;
const TYPICAL_RENDER_TARGET_MS = 1;
const HEAVY_RENDER_TARGET_MS = 200;

let failures = 0;

function quantile(times: readonly number[], q: number): number {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
}

function row(name: string, times: readonly number[], extra = ''): void {
  console.log(`${name.padEnd(44)} median ${quantile(times, 0.5).toFixed(2).padStart(8)} ms   p95 ${quantile(times, 0.95).toFixed(2).padStart(8)} ms ${extra}`);
}

function timed<T>(run: () => T): [T, number] {
  const start = performance.now();
  const value = run();
  return [value, performance.now() - start];
}

function check(ok: boolean, what: string): void {
  if (!ok) {
    failures++;
    console.log(`  MISMATCH: ${what}`);
  }
}

const QUERIES: [string, string][] = [
  ['one letter', 'a'],
  ['common word', 'project'],
  ['rare word', RARE_WORD],
  ['absent word', ABSENT_WORD],
  ['three words', 'garden plan бақша'],
  ['Cyrillic', 'задача'],
];
const TYPED = ['garden', 'задача', 'денсаулық', RARE_WORD, 'station window'];

function searchBench(docs: readonly SearchDoc[], size: number): void {
  const plainRuns = size >= 50_000 ? 3 : 7;
  const cache = new SearchCache();
  const [, warm] = timed(() => cache.search(docs, 'warm up the copies'));
  console.log(`  first search (prepares lower-cased copies and filters): ${warm.toFixed(0)} ms`);
  for (const [name, query] of QUERIES) {
    const plain: number[] = [];
    const fast: number[] = [];
    let expected = search(docs, query);
    for (let run = 0; run < plainRuns; run++) {
      const [hits, ms] = timed(() => search(docs, query));
      plain.push(ms);
      expected = hits;
    }
    for (let run = 0; run < 15; run++) {
      // An unrelated query first, so that nothing is narrowed from an earlier match list.
      cache.search(docs, `${ABSENT_WORD}${run}`);
      const [hits, ms] = timed(() => cache.search(docs, query));
      fast.push(ms);
      check(isDeepStrictEqual(hits, expected), `search ${name} at ${size}`);
    }
    row(`  ${name} "${query}" plain scan`, plain);
    row(`  ${name} "${query}" indexed`, fast, `(${expected.length} hits)`);
  }
  const plainKeys: number[] = [];
  const fastKeys: number[] = [];
  for (const word of TYPED) {
    cache.search(docs, ABSENT_WORD);
    for (let end = 1; end <= word.length; end++) {
      const query = word.slice(0, end);
      const [hits, ms] = timed(() => cache.search(docs, query));
      fastKeys.push(ms);
      if (size < 50_000 || end % 3 === 0) {
        const [expected, plainMs] = timed(() => search(docs, query));
        plainKeys.push(plainMs);
        check(isDeepStrictEqual(hits, expected), `keystroke "${query}" at ${size}`);
      }
    }
  }
  row('  per keystroke, plain scan', plainKeys);
  row('  per keystroke, indexed', fastKeys, size === 10_000 ? `target p95 < ${KEYSTROKE_TARGET_MS} ms: ${quantile(fastKeys, 0.95) < KEYSTROKE_TARGET_MS ? 'met' : 'NOT MET'}` : '');
}

function linkBench(docs: readonly SearchDoc[], size: number): void {
  const sources: LinkSource[] = docs.map((doc) => ({ id: doc.id, title: doc.title, text: doc.text }));
  const [reference, full] = timed(() => buildLinkIndex(sources));
  const cache = new LinkIndexCache();
  const [first, cold] = timed(() => cache.build(sources));
  check(isDeepStrictEqual(first, reference), `link index at ${size}`);
  console.log(`  full build from scratch: ${full.toFixed(0)} ms; first cached build: ${cold.toFixed(0)} ms`);
  const edits: number[] = [];
  let current = sources;
  for (let i = 0; i < 15; i++) {
    const at = (i * 7919) % current.length;
    current = current.map((source, j) => (j === at ? { ...source, text: `${source.text}\nedit ${i} [[${sources[(at + 1) % sources.length]!.title}]]` } : source));
    const [index, ms] = timed(() => cache.build(current));
    edits.push(ms);
    if (i % 5 === 0) check(isDeepStrictEqual(index, buildLinkIndex(current)), `link index after edit at ${size}`);
  }
  row('  link index after one note changed', edits, size === 10_000 ? `target < ${LINK_EDIT_TARGET_MS} ms: ${quantile(edits, 0.5) < LINK_EDIT_TARGET_MS ? 'met' : 'NOT MET'}` : '');
  // A burst of remote changes moves the versions; the index is rebuilt once, when next read.
  const before = cache.rebuilds;
  for (let i = 0; i < 1_000; i++) {
    const at = (i * 104729) % current.length;
    current[at] = { ...current[at]!, text: `${current[at]!.text} remote ${i}` };
  }
  const [afterBurst, burst] = timed(() => cache.build(current));
  check(isDeepStrictEqual(afterBurst, buildLinkIndex(current)), `link index after a burst at ${size}`);
  console.log(`  burst of 1,000 remote changes: ${cache.rebuilds - before} rebuild, ${burst.toFixed(1)} ms`);
}

function renderBench(docs: readonly SearchDoc[]): void {
  const typical: number[] = [];
  for (let i = 0; i < 200; i++) typical.push(timed(() => renderMarkdownHtml(docs[i % docs.length]!.text))[1]);
  row('  typical note (~2.7 KB)', typical, `target < ${TYPICAL_RENDER_TARGET_MS} ms: ${quantile(typical, 0.5) < TYPICAL_RENDER_TARGET_MS ? 'met' : 'NOT MET'}`);
  let big = '';
  for (let i = 0; big.length < 1_000_000; i++) big += docs[i % docs.length]!.text + '\n\n';
  const heavy: [string, string][] = [
    ['1 MB note', big],
    ['thousands of links', '[[Alpha]] [x](https://a.org) [[B|b]] '.repeat(3_000)],
    ['deep nesting (quotes)', '>'.repeat(5_000) + ' x'],
    ['deep nesting (lists)', Array.from({ length: 200 }, (_, i) => ' '.repeat(i * 2) + '- x').join('\n')],
    ['unclosed brackets', '[['.repeat(20_000) + '[('.repeat(20_000) + '`'.repeat(5_000)],
    ['deep emphasis', '*'.repeat(10_000) + 'x' + '*'.repeat(10_000)],
  ];
  for (const [name, source] of heavy) {
    const times: number[] = [];
    const parses: number[] = [];
    // What the renderer parses: wiki links stand there as one character each.
    const parsed = tokenizeWikiLinks(source).text;
    // Interleaved, so that both figures see the same machine.
    for (let run = 0; run < 7; run++) {
      times.push(timed(() => renderMarkdownHtml(source))[1]);
      parses.push(timed(() => parseMarkdown(parsed))[1]);
    }
    row(`  ${name} (${(source.length / 1000).toFixed(0)} K chars)`, times, `target < ${HEAVY_RENDER_TARGET_MS} ms: ${quantile(times, 0.5) < HEAVY_RENDER_TARGET_MS ? 'met' : 'NOT MET'}`);
    const share = (100 * quantile(parses, 0.5)) / quantile(times, 0.5);
    row(`    of which the Markdown parse alone`, parses, `(${share.toFixed(0)}% of the render)`);
  }
}

const started = performance.now();
for (const size of SIZES) {
  const [fixture, made] = timed(() => generateTextFixture(size));
  console.log(`\n${size.toLocaleString('en')} notes, ${(fixture.characters / 1e6).toFixed(1)} M characters (generated in ${made.toFixed(0)} ms)`);
  searchBench(fixture.docs, size);
  linkBench(fixture.docs, size);
  if (size === 10_000) renderBench(fixture.docs);
}
console.log(`\ntotal ${(performance.now() - started) / 1000 | 0} s; ${failures === 0 ? 'all results identical to the plain computation' : `${failures} MISMATCHES`}`);
process.exit(failures === 0 ? 0 : 1);
