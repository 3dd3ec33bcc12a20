import type { WorkspaceDoc } from './document';
import type { Id } from './ids';
import { isLive, type Progress, type Task } from './model';
import { childIndex } from './taskIndex';
import { listTasks } from './tasks';

/** Counts the live tasks below the task at every depth; an archived or trashed child hides its branch. */
export function taskProgress(ws: WorkspaceDoc, id: Id): Progress {
  if (!ws.tasks.has(id)) return { done: 0, total: 0 };
  return progressBelow(childIndex(listTasks(ws).filter(isLive)), id);
}

/** Done of total among the tasks below `id` in an index of children, each counted once even in a loop. */
export function progressBelow(index: ReadonlyMap<Id | undefined, readonly Task[]>, id: Id): Progress {
  const progress: Progress = { done: 0, total: 0 };
  const seen = new Set<Id>([id]);
  const queue: Id[] = [id];
  while (queue.length > 0) {
    for (const child of index.get(queue.pop()) ?? []) {
      if (seen.has(child.id)) continue;
      seen.add(child.id);
      queue.push(child.id);
      progress.total++;
      if (child.status === 'done') progress.done++;
    }
  }
  return progress;
}

export function countDone(tasks: readonly Task[]): Progress {
  return { done: tasks.filter((task) => task.status === 'done').length, total: tasks.length };
}
