import type { WorkspaceDoc } from './document';
import { ulid, type Id } from './ids';
import { isLive, type CycleSpec, type Task } from './model';
import { ORDER_STEP } from './order';
import { childTasks, getTask, hasChildren, insertTask, updateTask } from './tasks';
import { timestamp, type Timestamp } from './time';

export const MAX_CYCLE_ITERATIONS = 500;

/** Rounded down and kept within 1 … 500. */
export function cycleCount(count: number): number {
  const whole = Math.floor(count);
  return Number.isNaN(whole) ? 1 : Math.min(MAX_CYCLE_ITERATIONS, Math.max(1, whole));
}

function iterationTitle(label: string, n: number): string {
  return `${label} ${n}`;
}

function newIteration(cycle: Task, label: string, n: number, now: Timestamp): Task {
  const iteration: Task = {
    id: ulid(),
    title: iterationTitle(label, n),
    kind: 'iteration',
    status: 'todo',
    parentId: cycle.id,
    order: n * ORDER_STEP,
    created: now,
    updated: now,
  };
  if (cycle.projectId !== undefined) iteration.projectId = cycle.projectId;
  return iteration;
}

function addIterations(ws: WorkspaceDoc, cycle: Task, label: string, from: number, to: number, now: Timestamp): void {
  for (let n = from; n <= to; n++) insertTask(ws, newIteration(cycle, label, n, now));
}

/** A plain childless root task becomes a cycle in place, keeping its own title. */
export function convertToCycle(ws: WorkspaceDoc, id: Id, shape: CycleSpec): boolean {
  const task = getTask(ws, id);
  if (!task || task.kind !== 'task' || task.parentId !== undefined || hasChildren(ws, id)) return false;
  const count = cycleCount(shape.count);
  const now = timestamp();
  ws.transact(() => {
    updateTask(ws, id, { kind: 'cycle', cycle: { label: shape.label, count } });
    addIterations(ws, task, shape.label, 1, count, now);
  });
  return true;
}

/** Used iterations carry user data and are never erased to reach a smaller count. */
function isUsed(iteration: Task): boolean {
  return iteration.status !== 'todo' || iteration.due !== undefined || !isLive(iteration);
}

/** Relabels and recounts a cycle; false when the count would erase a used iteration. */
export function updateCycle(ws: WorkspaceDoc, id: Id, shape: CycleSpec): boolean {
  const cycle = getTask(ws, id);
  const map = ws.tasks.get(id);
  if (!cycle || !map || cycle.kind !== 'cycle') return false;
  const label = shape.label.trim();
  const count = cycleCount(shape.count);
  if (label === '') return false;
  const iterations = childTasks(ws, id).filter((task) => task.kind === 'iteration');
  let lastUsed = 0;
  iterations.forEach((iteration, i) => {
    if (isUsed(iteration)) lastUsed = i + 1;
  });
  if (count < Math.max(1, lastUsed)) return false;
  const now = timestamp();
  ws.transact(() => {
    map.set('cycle', { label, count });
    map.set('updated', now);
    iterations.forEach((iteration, i) => {
      const position = i + 1;
      const entry = ws.tasks.get(iteration.id);
      if (!entry) return;
      if (position > count) {
        ws.tasks.delete(iteration.id);
        return;
      }
      // Written directly: the titles and places of iterations belong to their cycle.
      entry.set('title', iterationTitle(label, position));
      entry.set('order', position * ORDER_STEP);
      entry.set('updated', now);
    });
    addIterations(ws, cycle, label, iterations.length + 1, count, now);
  });
  return true;
}
