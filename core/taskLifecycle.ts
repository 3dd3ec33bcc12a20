import type { WorkspaceDoc } from './document';
import type { Id } from './ids';
import { isLive, type Task } from './model';
import { unlinkTasks } from './notes';
import { branchIds, childIndex, type ChildIndex } from './taskIndex';
import { listTasks, updateTask } from './tasks';
import { DAY_MS, olderThan, timestamp, type Timestamp } from './time';

export const TASK_TRASH_RETENTION_MS = 30 * DAY_MS;
export const COMPLETED_BRANCH_ARCHIVE_AFTER_MS = DAY_MS;

type BranchField = 'archivedAt' | 'deletedAt';

/**
 * Sets or clears one field on the task and everything below it, with one timestamp for all. A
 * caller that walks many branches passes the index it built once; the field never changes the tree.
 */
function setBranchField(ws: WorkspaceDoc, id: Id, field: BranchField, value: Timestamp | undefined, index?: ChildIndex): void {
  if (!ws.tasks.has(id)) return;
  const ids = branchIds(index ?? childIndex(listTasks(ws)), id);
  ws.transact(() => {
    for (const taskId of ids) updateTask(ws, taskId, { [field]: value });
  });
}

export function archiveTask(ws: WorkspaceDoc, id: Id): void {
  setBranchField(ws, id, 'archivedAt', timestamp());
}

export function unarchiveTask(ws: WorkspaceDoc, id: Id): void {
  setBranchField(ws, id, 'archivedAt', undefined);
}

export function trashTask(ws: WorkspaceDoc, id: Id): void {
  setBranchField(ws, id, 'deletedAt', timestamp());
}

export function restoreTask(ws: WorkspaceDoc, id: Id): void {
  setBranchField(ws, id, 'deletedAt', undefined);
}

function byId(tasks: readonly Task[]): Map<Id, Task> {
  return new Map(tasks.map((task) => [task.id, task]));
}

/** One row per trashed branch, not one per nested task. */
export function trashRoots(ws: WorkspaceDoc): Task[] {
  return trashRootsOf(listTasks(ws));
}

export function trashRootsOf(tasks: readonly Task[]): Task[] {
  const index = byId(tasks);
  return tasks.filter((task) => {
    if (task.deletedAt === undefined) return false;
    const parent = task.parentId === undefined ? undefined : index.get(task.parentId);
    return !parent || parent.deletedAt === undefined;
  });
}

/** One row per archived branch that is not in the trash. */
export function archiveRoots(ws: WorkspaceDoc): Task[] {
  return archiveRootsOf(listTasks(ws));
}

export function archiveRootsOf(tasks: readonly Task[]): Task[] {
  const index = byId(tasks);
  return tasks.filter((task) => {
    if (task.archivedAt === undefined || task.deletedAt !== undefined) return false;
    const parent = task.parentId === undefined ? undefined : index.get(task.parentId);
    return !parent || parent.archivedAt === undefined || parent.deletedAt !== undefined;
  });
}

/** Deletes tasks for good and clears every note's link to them. */
export function removeTasks(ws: WorkspaceDoc, ids: readonly Id[]): void {
  ws.transact(() => {
    unlinkTasks(ws, new Set(ids));
    // Children first, as a cascade would remove them.
    for (const id of [...ids].reverse()) ws.tasks.delete(id);
  });
}

export function purgeTask(ws: WorkspaceDoc, id: Id): void {
  if (!ws.tasks.has(id)) return;
  removeTasks(ws, branchIds(childIndex(listTasks(ws)), id));
}

/**
 * Removes every trash branch past retention in one change: one read of the tasks and one pass over
 * the notes however many branches expire. A trash root can lie inside another expired branch (a
 * live task between them); it goes with that branch and is counted once.
 */
export function purgeExpiredTasks(ws: WorkspaceDoc, maxAgeMs: number = TASK_TRASH_RETENTION_MS): void {
  const now = Date.now();
  // Runs at every start over every task: when no trash stamp has expired, only the stamps are read,
  // not a copy of each record.
  let anyExpired = false;
  ws.tasks.forEach((map) => {
    anyExpired ||= olderThan(map.get('deletedAt'), maxAgeMs, now);
  });
  if (!anyExpired) return;
  const tasks = listTasks(ws);
  let index: ChildIndex | undefined;
  const doomed = new Set<Id>();
  const order: Id[] = [];
  for (const root of trashRootsOf(tasks)) {
    if (!olderThan(root.deletedAt, maxAgeMs, now) || doomed.has(root.id)) continue;
    index ??= childIndex(tasks);
    for (const id of branchIds(index, root.id)) {
      if (doomed.has(id)) continue;
      doomed.add(id);
      order.push(id);
    }
  }
  if (order.length > 0) removeTasks(ws, order);
}

interface BranchState {
  done: boolean;
  /** Moment of the latest tick in the branch, in ms; 0 when none. */
  last: number;
}

function tickMoment(task: Task): number {
  if (task.status !== 'done') return 0;
  const at = Date.parse(task.completedAt ?? task.updated);
  return Number.isNaN(at) ? 0 : at;
}

/**
 * Archives every live top-level branch finished as a whole whose last tick lies more than
 * `maxAgeMs` ago. The clock is the tick itself: renaming or redating does not restart the wait.
 */
export function archiveCompletedBranches(ws: WorkspaceDoc, maxAgeMs: number = COMPLETED_BRANCH_ARCHIVE_AFTER_MS): number {
  const tasks = listTasks(ws);
  const index = childIndex(tasks);
  const states = new Map<Id, BranchState>();
  const inspect = (task: Task): BranchState => {
    const known = states.get(task.id);
    if (known) return known;
    const state: BranchState = { done: task.status === 'done', last: tickMoment(task) };
    states.set(task.id, state); // set before the walk: a loop in damaged data ends here
    for (const child of index.get(task.id) ?? []) {
      if (child.deletedAt !== undefined) continue;
      const inner = inspect(child);
      state.done &&= inner.done;
      state.last = Math.max(state.last, inner.last);
    }
    return state;
  };
  const now = Date.now();
  const finished = (index.get(undefined) ?? []).filter((root) => {
    if (!isLive(root)) return false;
    const state = inspect(root);
    return state.done && now - state.last > maxAgeMs;
  });
  ws.transact(() => {
    for (const root of finished) setBranchField(ws, root.id, 'archivedAt', timestamp(), index);
  });
  return finished.length;
}

