// Version comparison and the Markdown export and import. The comparison and the export's building
// and packing are pure and measured on 10,000 lines and 10,000 notes; the full export and import go
// through the application's store over fake-indexeddb in Node (slower than a browser's), so those
// figures are upper bounds, measured on fewer notes and given per note as well.
import { performance } from 'node:perf_hooks';
import { installFreshIndexedDB } from '../app/testing/indexedDB';
import { installLocalStorage } from '../app/testing/localStorage';
import { diffLines } from '../core/diff';
import { buildMarkdownExport, type ExportNote } from '../core/markdownExport';
import { zipTextFiles } from '../core/zip';
import { generateTextFixture } from './fixtures/textFixture';

const APP_NOTES = Number(process.argv[2] ?? 1_000);

function timed<T>(run: () => T): [T, number] {
  const start = performance.now();
  const result = run();
  return [result, performance.now() - start];
}

async function timedAsync<T>(run: () => Promise<T>): Promise<[T, number]> {
  const start = performance.now();
  const result = await run();
  return [result, performance.now() - start];
}

const ms = (value: number) => `${value.toFixed(1)} ms`;

// ——— comparison of two versions ———
const lines = Array.from({ length: 10_000 }, (_, i) => `Line ${i}: ${'Қазақ тілі 😀 '.repeat(1 + (i % 4))}`);
const edited = [...lines];
for (let i = 100; i < 10_000; i += 1_000) edited[i] = `${edited[i]} (edited)`;
const unrelated = lines.map((line) => `${line} (rewritten)`);
const interleaved = lines.slice(0, 1_500).map((line, i) => (i % 3 === 0 ? line : `${line} changed`));
for (const [name, past, current] of [
  ['10,000 lines, 10 lines edited across the note', lines, edited],
  ['10,000 lines, every line rewritten (whole-block view)', lines, unrelated],
  ['1,500 lines, two in three rewritten (full table)', lines.slice(0, 1_500), interleaved],
] as const) {
  const [diff, took] = timed(() => diffLines(past.join('\n'), current.join('\n')));
  console.log(`diffLines, ${name}: ${ms(took)} (${diff.length} lines shown)`);
}

// ——— building and packing the export of 10,000 notes ———
const { docs } = generateTextFixture(10_000);
const notes: ExportNote[] = docs.map((doc, i) => ({
  meta: { id: doc.id, title: doc.title, tags: [...doc.tags], created: new Date(Date.UTC(2024, 0, 1) + i * 61_000).toISOString(), updated: '2024-06-01T00:00:00.000Z' },
  body: doc.text,
}));
const [files, built] = timed(() => buildMarkdownExport({ notes, tasks: [], projects: [], canvases: [] }));
const [zip, packed] = timed(() => zipTextFiles(files, new Date()));
console.log(`buildMarkdownExport, 10,000 notes: ${ms(built)}; zip of ${files.length} files, ${(zip.byteLength / 1_048_576).toFixed(1)} MiB: ${ms(packed)}`);

// ——— through the store: import, then export ———
installFreshIndexedDB();
installLocalStorage();
const transfer = await import('../app/markdownTransfer');
const store = await import('../app/store');
await store.initRootPersistence();
const folder = files.slice(0, APP_NOTES).map((file) => ({ path: file.path, contents: file.content }));
const [, imported] = await timedAsync(() => transfer.importMarkdownFiles(folder));
console.log(`importMarkdownFiles, ${APP_NOTES} notes: ${ms(imported)} (${ms(imported / APP_NOTES)} a note; 10,000 notes ≈ ${(imported * (10_000 / APP_NOTES) / 1000).toFixed(1)} s)`);
const [exported, collected] = await timedAsync(() => transfer.buildSpaceExport());
console.log(`buildSpaceExport (every body borrowed and read), ${APP_NOTES} notes: ${ms(collected)} (${ms(collected / APP_NOTES)} a note; ${exported.length} files)`);
await store.closeAllPersistence();
process.exit(0);
