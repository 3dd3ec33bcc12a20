import type { WorkspaceDoc } from './document';
import type { Id } from './ids';
import { isLive, type Task } from './model';
import { orderAtEnd, orderForPlacement } from './order';
import { getProject } from './projects';
import { branchIds, childIndex } from './taskIndex';
import { childTasks, getTask, hasChildren, isDescendant, listTasks, updateTask } from './tasks';

/** Gives the task and everything below it (iterations included) the project. */
function setBranchProject(ws: WorkspaceDoc, id: Id, projectId: Id | undefined): void {
  const tasks = listTasks(ws);
  const byId = new Map(tasks.map((task) => [task.id, task]));
  for (const taskId of branchIds(childIndex(tasks), id)) {
    if (byId.get(taskId)?.projectId !== projectId) updateTask(ws, taskId, { projectId });
  }
}

/** A project may receive tasks when it is live; a project named by the caller must also exist. */
function acceptsTasks(ws: WorkspaceDoc, projectId: Id | undefined, mustExist: boolean): boolean {
  if (projectId === undefined) return true;
  const project = getProject(ws, projectId);
  return project ? isLive(project) : !mustExist;
}

function movable(task: Task | undefined): task is Task {
  // An iteration lives only inside its cycle.
  return task !== undefined && task.kind !== 'iteration';
}

/**
 * Reparents and/or reorders a task. `projectId` undefined keeps the task's project, null means
 * no project; under a parent the parent's project applies. False, with nothing written, when refused.
 */
export function moveTask(
  ws: WorkspaceDoc,
  id: Id,
  parentId?: Id | null,
  beforeId?: Id | null,
  projectId?: Id | null,
): boolean {
  const task = getTask(ws, id);
  if (!movable(task)) return false;
  const newParentId = parentId ?? undefined;
  let destination = projectId === undefined ? task.projectId : (projectId ?? undefined);
  if (newParentId !== undefined) {
    // Under its own descendant the branch would detach into an unreachable loop.
    if (newParentId === id || isDescendant(ws, newParentId, id)) return false;
    const parent = getTask(ws, newParentId);
    if (!parent || parent.kind !== 'task' || parent.parentId !== undefined) return false;
    if (hasChildren(ws, id)) return false;
    destination = parent.projectId;
  }
  if (!acceptsTasks(ws, destination, newParentId === undefined && projectId != null)) return false;
  const siblings = childTasks(ws, newParentId).filter((t) => t.id !== id && t.projectId === destination);
  const order = orderForPlacement(siblings, (t) => t.order, beforeId);
  ws.transact(() => {
    setBranchProject(ws, id, destination);
    updateTask(ws, id, { parentId: newParentId, order });
  });
  return true;
}

/** Makes the task a root at the end of the project (null: ungrouped), its branch with it. */
export function moveTaskToProject(ws: WorkspaceDoc, id: Id, projectId: Id | null | undefined): boolean {
  const task = getTask(ws, id);
  const destination = projectId ?? undefined;
  if (!movable(task) || !acceptsTasks(ws, destination, true)) return false;
  const roots = childTasks(ws, undefined).filter((t) => t.id !== id && t.projectId === destination);
  ws.transact(() => {
    setBranchProject(ws, id, destination);
    updateTask(ws, id, { parentId: undefined, order: orderAtEnd(roots) });
  });
  return true;
}
