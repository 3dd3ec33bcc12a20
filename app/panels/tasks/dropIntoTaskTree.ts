// A task dropped on the task tree from the board or the calendar: the same gesture means the same
// thing from either. Only its project, parent and order change; its date and status stay.
import { isLive } from '../../../core/model';
import type { Workspace } from '../../../core/workspace';
import { treeReception } from './taskDrop';

/** Returns whether the drop was handled. */
export function dropIntoTaskTree(workspace: Workspace, taskId: string, value: string, point: { x: number; y: number }): boolean {
  const row = document.querySelector<HTMLElement>(`[data-task-id="${CSS.escape(value)}"]`);
  const box = row?.getBoundingClientRect();
  const below = box ? point.y >= box.top + box.height / 2 : true;
  const projects = new Set(workspace.listProjects().filter(isLive).map((project) => project.id));
  const reception = treeReception(workspace.listTasks(), projects, taskId, value, below);
  if (!reception) return false;
  if (reception.kind === 'project') return workspace.moveTaskToProject(taskId, reception.projectId);
  return workspace.transact(() => {
    if (reception.projectFirst !== undefined && !workspace.moveTaskToProject(taskId, reception.projectFirst)) return false;
    const { parentId, beforeId, projectId } = reception.move;
    return workspace.moveTask(taskId, parentId, beforeId, projectId);
  });
}

/**
 * A card of the board or the calendar released over the tasks column: on "Archive" or "Trash" its
 * branch goes there; anywhere else in the tree the tree receives it.
 */
export function dropOnTasksColumn(workspace: Workspace, taskId: string, value: string, point: { x: number; y: number }, attribute: string): void {
  if (attribute === 'data-task-drop') {
    if (value === 'archive') workspace.archiveTask(taskId);
    else if (value === 'trash') workspace.trashTask(taskId);
  } else dropIntoTaskTree(workspace, taskId, value, point);
}
