// What a task dropped in the task tree does, decided from plain records: the move to make, which
// the workspace then accepts or refuses (into its own branch, into a cycle, under a subtask).
import type { Id } from '../../../core/ids';
import { isLive, type Task } from '../../../core/model';
import { byOrder } from '../../../core/order';
import type { DropPosition } from '../drag/dragRules';

/** `moveTask`'s arguments: the new parent (null: a root), the sibling to stand before (null: the end), the project. */
export interface TaskMove {
  parentId: Id | null;
  beforeId: Id | null;
  projectId: Id | null;
}

/** The target's live siblings in tree order: same parent and, at the root, the same project. */
export function siblingsOf(tasks: readonly Task[], target: Task): Task[] {
  return tasks
    .filter((task) => isLive(task) && task.parentId === target.parentId && (target.parentId !== undefined || task.projectId === target.projectId))
    .sort(byOrder);
}

/**
 * A drop on a task row: `inside` makes the dragged task the target's last child; `before` and
 * `after` put it beside the target, under the target's parent and in its project. None when the
 * target is the dragged task itself.
 */
export function taskDropMove(tasks: readonly Task[], draggedId: Id, target: Task, position: DropPosition): TaskMove | null {
  if (target.id === draggedId) return null;
  if (position === 'inside') return { parentId: target.id, beforeId: null, projectId: target.projectId ?? null };
  const siblings = siblingsOf(tasks, target).filter((task) => task.id !== draggedId);
  const at = siblings.findIndex((task) => task.id === target.id);
  const beforeId = position === 'before' ? target.id : (siblings[at + 1]?.id ?? null);
  return { parentId: target.parentId ?? null, beforeId, projectId: target.projectId ?? null };
}

/** What the tree does with a task dropped on it from the board or the calendar. */
export type TreeReception =
  | { kind: 'project'; projectId: Id }
  | { kind: 'place'; /** Set first when the project changes. */ projectFirst: Id | null | undefined; move: TaskMove };

/**
 * Only the task's place in the structure changes. On a project heading it becomes a root of that
 * project; on another task's row it goes above or below that row, among the row's siblings.
 */
export function treeReception(tasks: readonly Task[], projectIds: ReadonlySet<Id>, draggedId: Id, value: string, below: boolean): TreeReception | null {
  if (projectIds.has(value)) return { kind: 'project', projectId: value };
  const dragged = tasks.find((task) => task.id === draggedId);
  const target = tasks.find((task) => task.id === value && isLive(task));
  if (!dragged || !target || target.id === draggedId) return null;
  const move = taskDropMove(tasks, draggedId, target, below ? 'after' : 'before')!;
  const projectFirst = dragged.projectId === target.projectId ? undefined : (target.projectId ?? null);
  return { kind: 'place', projectFirst, move };
}
