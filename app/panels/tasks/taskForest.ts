// Live tasks as a forest indexed by id and by parent, and the progress of its branches. A forest
// made from the previous one after a change that moved nothing (a tick, a renamed task) is patched
// record by record and keeps the previous one's shape, so what depends only on the tree's shape
// (its rows, their offsets, the shelves' counts) need not be built again.
import type { Id } from '../../../core/ids';
import { isLive, type Progress, type Task } from '../../../core/model';
import { byOrder } from '../../../core/order';
import { progressBelow } from '../../../core/progress';

/** Live tasks indexed by id and by parent, each list of children in tree order. */
export interface TaskForest {
  byId: ReadonlyMap<Id, Task>;
  children: ReadonlyMap<Id | undefined, readonly Task[]>;
  /**
   * The same object as long as no task (live or not) was added, removed or moved between forests
   * derived one from another: every task kept its parent, project, order and liveness.
   */
  shape: object;
  /** The records the forest was made from. */
  source: readonly Task[];
}

/** Whether a task stands in the same place of the tree (and the shelves) in both versions. */
function samePlace(a: Task, b: Task): boolean {
  return a.parentId === b.parentId && a.projectId === b.projectId && a.order === b.order && a.archivedAt === b.archivedAt && a.deletedAt === b.deletedAt;
}

/** The key of the list a live task is listed in; null when its parent is not live. */
function listKey(task: Task, byId: ReadonlyMap<Id, Task>): Id | undefined | null {
  if (task.parentId === undefined) return undefined;
  return byId.has(task.parentId) ? task.parentId : null;
}

function buildForest(tasks: readonly Task[]): TaskForest {
  const byId = new Map<Id, Task>();
  const children = new Map<Id | undefined, Task[]>();
  for (const task of tasks) {
    if (!isLive(task)) continue;
    byId.set(task.id, task);
  }
  for (const task of byId.values()) {
    // A child whose parent is not live has no place in the live tree.
    const parent = listKey(task, byId);
    if (parent === null) continue;
    const list = children.get(parent);
    if (list) list.push(task);
    else children.set(parent, [task]);
  }
  for (const list of children.values()) list.sort(byOrder);
  return { byId, children, shape: {}, source: tasks };
}

/**
 * The tasks that differ between two lists holding the same tasks at the same positions, all still
 * in their places; null when anything else changed (then the forest is built anew).
 */
function changedInPlace(previous: readonly Task[], tasks: readonly Task[]): Task[] | null {
  if (previous.length !== tasks.length) return null;
  const changed: Task[] = [];
  for (let i = 0; i < tasks.length; i++) {
    const was = previous[i]!;
    const now = tasks[i]!;
    if (was === now) continue;
    if (was.id !== now.id || !samePlace(was, now)) return null;
    changed.push(now);
  }
  return changed;
}

/**
 * The live forest of `tasks`. Given the forest of an earlier version of the same list, a change
 * that moved nothing is applied to a copy of it (no sorting, the same shape) and the progress
 * known for branches outside the changed tasks' ancestry is carried over.
 */
export function taskForest(tasks: readonly Task[], previous?: TaskForest): TaskForest {
  if (previous?.source === tasks) return previous;
  const changed = previous ? changedInPlace(previous.source, tasks) : null;
  if (!previous || changed === null) return buildForest(tasks);
  const byId = new Map(previous.byId);
  const children = new Map(previous.children);
  const copied = new Set<Id | undefined>();
  for (const task of changed) {
    if (!byId.has(task.id)) continue;
    byId.set(task.id, task);
    const key = listKey(task, byId);
    if (key === null) continue;
    const list = children.get(key);
    const at = list ? list.findIndex((sibling) => sibling.id === task.id) : -1;
    if (!list || at < 0) continue;
    const own = copied.has(key) ? (list as Task[]) : [...list];
    copied.add(key);
    own[at] = task;
    children.set(key, own);
  }
  const next: TaskForest = { byId, children, shape: previous.shape, source: tasks };
  carryProgress(previous, next, changed);
  return next;
}

const progressOf = new WeakMap<TaskForest, Map<Id, Progress>>();

/** Progress known for the earlier forest, less that of every ancestor of a changed task. */
function carryProgress(previous: TaskForest, next: TaskForest, changed: readonly Task[]): void {
  const known = progressOf.get(previous);
  if (!known) return;
  const kept = new Map(known);
  for (const task of changed) {
    const seen = new Set<Id>([task.id]);
    for (let id = task.parentId; id !== undefined && !seen.has(id); id = next.byId.get(id)?.parentId) {
      seen.add(id);
      kept.delete(id);
    }
  }
  progressOf.set(next, kept);
}

/**
 * Live tasks below a task at every depth, done of total (an archived or trashed child hides its
 * branch); the same object for the same forest, so rows drawn from it stay memoised.
 */
export function branchProgress(forest: TaskForest, id: Id): Progress {
  let known = progressOf.get(forest);
  if (!known) progressOf.set(forest, (known = new Map()));
  const cached = known.get(id);
  if (cached) return cached;
  const progress = progressBelow(forest.children, id);
  known.set(id, progress);
  return progress;
}
