import os from 'node:os';
import v8 from 'node:v8';
import vm from 'node:vm';
import { performance } from 'node:perf_hooks';
import * as Y from 'yjs';
import { childIndex } from '../core/taskIndex';
import { compareCalendarProjection, compareKanbanProjection, TASK_STATUSES, Workspace, type Task } from '../core/workspace';
import { workspaceFixtureState } from './fixtures/workspaceFixture';

v8.setFlagsFromString('--expose-gc');
const gc = vm.runInNewContext('gc') as () => void;

const LOAD_TARGET_MS = 300;
const PROJECTION_TARGET_MS = 20;
const RUNS = 15;

interface Figure {
  name: string;
  median: number;
  worst: number;
  target: number;
}

function time(run: () => unknown): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

function figure(name: string, target: number, times: number[]): Figure {
  const sorted = [...times].sort((a, b) => a - b);
  return { name, median: sorted[Math.floor(sorted.length / 2)] ?? 0, worst: sorted[sorted.length - 1] ?? 0, target };
}

function measure(name: string, target: number, run: () => unknown, runs = RUNS): Figure {
  return figure(name, target, Array.from({ length: runs }, () => time(run)));
}

function load(state: Uint8Array): Workspace {
  const ws = new Workspace();
  Y.applyUpdate(ws.doc, state, 'storage');
  return ws;
}

function groupBy<K>(tasks: Task[], key: (task: Task) => K): Map<K, Task[]> {
  const groups = new Map<K, Task[]>();
  for (const task of tasks) {
    const k = key(task);
    const list = groups.get(k);
    if (list) list.push(task);
    else groups.set(k, [task]);
  }
  return groups;
}

const { state, summary } = workspaceFixtureState();
console.log(`node ${process.version}, ${os.cpus().length} cores, load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
console.log(
  `fixture: ${summary.notes} notes, ${summary.tasks} tasks (${summary.onBoard} on the board, ${summary.dated} dated), ` +
    `${summary.projects} projects; encoded state ${(state.byteLength / 1024).toFixed(0)} KiB`,
);

// Each load starts from a collected heap, as an application start does. The bare document load
// of the same state shows how much of it is the CRDT's own decoding rather than the workspace.
const loadTimes: number[] = [];
const loadCpuTimes: number[] = [];
const bareTimes: number[] = [];
for (let i = 0; i < 7; i++) {
  gc();
  let loaded: Workspace | undefined;
  const cpu = process.cpuUsage();
  loadTimes.push(time(() => (loaded = load(state))));
  const used = process.cpuUsage(cpu);
  // Processor time of this process (all its threads): less sensitive to other work on the machine.
  loadCpuTimes.push((used.user + used.system) / 1000);
  loaded?.destroy();
  gc();
  bareTimes.push(time(() => Y.applyUpdate(new Y.Doc(), state)));
}
const figures: Figure[] = [
  figure('load from encoded state', LOAD_TARGET_MS, loadTimes),
  figure('  the same, processor time', LOAD_TARGET_MS, loadCpuTimes),
  figure('  bare Y.Doc load, for reference', LOAD_TARGET_MS, bareTimes),
];

/** Heap in use once everything unreachable is gone; two passes also clear what the first one frees late. */
function settledHeap(): number {
  gc();
  gc();
  return process.memoryUsage().heapUsed;
}

const heapBefore = settledHeap();
const ws = load(state);
const heapHeld = settledHeap() - heapBefore;

figures.push(
  measure('listNotes (newest first)', PROJECTION_TARGET_MS, () => ws.listNotes()),
  measure('notes by last change', PROJECTION_TARGET_MS, () => ws.listNotes().sort((a, b) => (a.updated < b.updated ? 1 : -1))),
  measure('pinnedNotes', PROJECTION_TARGET_MS, () => ws.pinnedNotes()),
  measure('task tree (all children by order)', PROJECTION_TARGET_MS, () => childIndex(ws.listTasks())),
  measure('board columns', PROJECTION_TARGET_MS, () => {
    const columns = groupBy(ws.kanbanTasks(), (t) => t.status);
    for (const status of TASK_STATUSES) columns.get(status)?.sort(compareKanbanProjection);
  }),
  measure('calendar days', PROJECTION_TARGET_MS, () => {
    for (const day of groupBy(ws.calendarTasks(), (t) => t.due).values()) day.sort(compareCalendarProjection);
  }),
  measure('calendar "No date" shelf', PROJECTION_TARGET_MS, () => ws.calendarUnscheduledTasks()),
  measure('project sections', PROJECTION_TARGET_MS, () => ws.projectSections()),
);

const pad = (text: string, width: number): string => text.padEnd(width);
console.log(`\n${pad('figure', 38)}${pad('median ms', 12)}${pad('worst ms', 12)}target ms`);
for (const f of figures) {
  const mark = f.worst < f.target ? '' : '  (over target)';
  console.log(`${pad(f.name, 38)}${pad(f.median.toFixed(1), 12)}${pad(f.worst.toFixed(1), 12)}< ${f.target}${mark}`);
}
console.log(`\nfirst (cold) load: ${(loadTimes[0] ?? 0).toFixed(1)} ms`);
console.log(`heap held by the loaded workspace: ${(heapHeld / 1024 / 1024).toFixed(1)} MiB`);
const missed = figures.filter((f) => f.median >= f.target && !f.name.startsWith(' '));
console.log(missed.length === 0 ? 'all targets met (median)' : `targets missed: ${missed.map((f) => f.name).join(', ')}`);
ws.destroy();
