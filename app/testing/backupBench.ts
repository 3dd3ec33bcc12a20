// The backup benchmark's steps inside the test build: note bodies stored straight into the
// databases the store reads (the plain layout), and the application's own backup, check, restore
// request, Markdown export and import, each timed in the page, with the JavaScript heap sampled
// every few milliseconds while the backup is saved.
import * as Y from 'yjs';
import { createPortableBackup, requestRestoreFromBackup, validatePortableBackup } from '../dataTransfer';
import { buildSpaceExport, importMarkdownFiles } from '../markdownTransfer';
import { noteDbName, workspace } from '../store';
import { readMarkdownFileList } from '../sync/folder';
import { zipTextFiles } from '../../core/zip';
import type { TextExportFile } from '../../core/markdownExport';

export interface BackupBenchHook {
  /** Stores each note's text as its body database holds it: one update in the plain layout. */
  storeBodies(entries: [string, string][]): Promise<void>;
  /** Saves the active space's backup; the text stays in the page for the next steps. */
  save(): Promise<{ ms: number; bytes: number; heap: HeapFigures | null }>;
  /** The deep check of the saved text. */
  validate(): number;
  /** Stores the restore request for the saved text, as the data controls do before restarting. */
  requestRestore(): Promise<number>;
  /** Markdown export of the active space, as a download builds it: every body read, files built, zipped. */
  exportMarkdown(): Promise<{ ms: number; files: number; zipBytes: number }>;
  /** Imports the last export's Markdown files as new notes. */
  importMarkdown(): Promise<{ ms: number; notes: number }>;
  noteCount(): number;
}

export interface HeapFigures {
  /** Used JavaScript heap before the save began, after a collection when the page may force one. */
  base: number;
  /** The highest used heap seen at any turn of the event loop during the save. */
  peak: number;
  samples: number;
}

type MemoryPerformance = Performance & { memory?: { usedJSHeapSize: number } };

function usedHeap(): number | null {
  return (performance as MemoryPerformance).memory?.usedJSHeapSize ?? null;
}

/** Samples the used heap every few milliseconds until stopped (every turn of the loop would slow the save itself). */
function sampleHeap(): () => HeapFigures | null {
  const base = usedHeap();
  if (base === null) return () => null;
  let peak = base;
  let samples = 0;
  const timer = setInterval(() => {
    peak = Math.max(peak, usedHeap() ?? 0);
    samples += 1;
  }, 2);
  return () => {
    clearInterval(timer);
    peak = Math.max(peak, usedHeap() ?? 0);
    return { base, peak, samples };
  };
}

const ROOT_STORES = ['updates', 'custom'];

/** A new body database with its one update, written in the transaction that lays it out (seeding thousands is the benchmark's own time). */
function writeBody(name: string, update: Uint8Array): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => {
      request.result.createObjectStore(ROOT_STORES[0]!, { autoIncrement: true }).add(update);
      request.result.createObjectStore(ROOT_STORES[1]!);
    };
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      request.result.close();
      resolve();
    };
  });
}

let saved: string | null = null;
let exported: TextExportFile[] = [];

function savedText(): string {
  if (saved === null) throw new Error('no backup saved yet');
  return saved;
}

export const backupBench: BackupBenchHook = {
  async storeBodies(entries) {
    await Promise.all(
      entries.map(([id, text]) => {
        const doc = new Y.Doc({ gc: false });
        doc.getText('md').insert(0, text);
        const update = Y.encodeStateAsUpdate(doc);
        doc.destroy();
        return writeBody(noteDbName(id), update);
      }),
    );
  },
  async save() {
    saved = null;
    const stop = sampleHeap();
    const started = performance.now();
    const text = await createPortableBackup();
    const ms = performance.now() - started;
    const heap = stop();
    saved = text;
    // The file is ASCII throughout (JSON of base64, identifiers and times): one byte a character.
    return { ms, bytes: text.length, heap };
  },
  validate() {
    const started = performance.now();
    validatePortableBackup(savedText());
    return performance.now() - started;
  },
  async requestRestore() {
    const started = performance.now();
    await requestRestoreFromBackup(savedText());
    return performance.now() - started;
  },
  async exportMarkdown() {
    const started = performance.now();
    const now = new Date();
    exported = await buildSpaceExport(now);
    const zip = zipTextFiles(exported, now);
    return { ms: performance.now() - started, files: exported.length, zipBytes: zip.byteLength };
  },
  async importMarkdown() {
    // As the folder input hands the exported folder over: each file with its path below the chosen folder.
    const picked = exported.map((file) => ({ webkitRelativePath: file.path, name: file.path.split('/').pop() ?? '', text: async () => file.content }));
    const started = performance.now();
    const notes = await importMarkdownFiles(await readMarkdownFileList(picked));
    return { ms: performance.now() - started, notes };
  },
  noteCount: () => workspace.listNotes().length,
};
