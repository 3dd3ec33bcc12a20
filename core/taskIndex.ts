import type { Id } from './ids';
import type { Task } from './model';
import { byOrder } from './order';

/** Children of every task (key undefined: the roots), each list sorted with `byOrder`. */
export type ChildIndex = Map<Id | undefined, Task[]>;

export function childIndex(tasks: readonly Task[]): ChildIndex {
  const index: ChildIndex = new Map();
  for (const task of tasks) {
    const siblings = index.get(task.parentId);
    if (siblings) siblings.push(task);
    else index.set(task.parentId, [task]);
  }
  for (const siblings of index.values()) siblings.sort(byOrder);
  return index;
}

/** The task and every task below it, parents before children; each visited once even in a loop. */
export function branchIds(index: ChildIndex, rootId: Id): Id[] {
  const seen = new Set<Id>([rootId]);
  const out: Id[] = [rootId];
  for (let i = 0; i < out.length; i++) {
    for (const child of index.get(out[i]) ?? []) {
      if (seen.has(child.id)) continue;
      seen.add(child.id);
      out.push(child.id);
    }
  }
  return out;
}
