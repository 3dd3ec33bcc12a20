import type { WorkspaceDoc } from './document';
import type { Id } from './ids';
import { isLive, type Patch, type Task, type TaskStatus } from './model';
import { ORDER_STEP } from './order';
import { compareKanbanProjection, placeInColumn, type Place, type Slot } from './projectionOrder';
import { readRecord } from './records';
import { getTask, updateTask, writeTaskKey } from './tasks';

export function isOnBoard(task: Task): boolean {
  return task.onBoard === true && isLive(task);
}

/** Live tasks put on the board, in the map's order; views sort each column. */
export function kanbanTasks(ws: WorkspaceDoc): Task[] {
  const tasks: Task[] = [];
  ws.tasks.forEach((map) => {
    if (map.get('onBoard') !== true) return;
    const task = readRecord<Task>(map);
    if (isLive(task)) tasks.push(task);
  });
  return tasks;
}

function boardColumn(ws: WorkspaceDoc, status: TaskStatus, without: Id): Task[] {
  return kanbanTasks(ws)
    .filter((task) => task.status === status && task.id !== without)
    .sort(compareKanbanProjection);
}

/**
 * Where a card lands when no place is given: the top of Done, where people look for what was
 * finished last; the end of the other columns.
 */
export function boardSlot(ws: WorkspaceDoc, status: TaskStatus, taskId: Id): Place {
  if (status !== 'done') return undefined;
  const first = boardColumn(ws, status, taskId)[0];
  return first ? { id: first.id, position: 'before' } : undefined;
}

export function moveKanbanTask(ws: WorkspaceDoc, id: Id, status: TaskStatus, at?: Place): boolean {
  const task = getTask(ws, id);
  if (!task || !isOnBoard(task)) return false;
  const ordered = placeInColumn(boardColumn(ws, status, id), { ...task, status }, at);
  ws.transact(() => {
    const patch: Patch<Task> = { status };
    if (status === 'done' && task.status !== 'done') patch.prevStatus = task.status;
    updateTask(ws, id, patch);
    // One move renumbers the whole column: stamping every card would make finished work look new.
    ordered.forEach((card, i) => writeTaskKey(ws, card.id, 'kanbanOrder', (i + 1) * ORDER_STEP));
  });
  return true;
}

export function addToBoard(ws: WorkspaceDoc, id: Id, status: TaskStatus, slot?: Slot): boolean {
  const task = getTask(ws, id);
  if (!task || !isLive(task)) return false;
  ws.transact(() => {
    if (task.onBoard !== true) updateTask(ws, id, { onBoard: true });
    moveKanbanTask(ws, id, status, slot ?? boardSlot(ws, status, id));
  });
  return true;
}

export function removeFromBoard(ws: WorkspaceDoc, id: Id): void {
  if (getTask(ws, id)?.onBoard !== undefined) updateTask(ws, id, { onBoard: undefined });
}

/** The only road to a status change, so a tick anywhere looks like a move on the board. */
export function setTaskStatus(ws: WorkspaceDoc, id: Id, status: TaskStatus): void {
  const task = getTask(ws, id);
  if (!task || task.status === status) return;
  if (isOnBoard(task)) {
    moveKanbanTask(ws, id, status, boardSlot(ws, status, id));
    return;
  }
  updateTask(ws, id, status === 'done' ? { status, prevStatus: task.status } : { status });
}

/** The checkbox: unticking returns to the status the task was finished from. */
export function toggleTaskDone(ws: WorkspaceDoc, id: Id): void {
  const task = getTask(ws, id);
  if (!task) return;
  if (task.status !== 'done') {
    setTaskStatus(ws, id, 'done');
    return;
  }
  const previous = task.prevStatus;
  setTaskStatus(ws, id, previous === undefined || previous === 'done' ? 'todo' : previous);
}

/**
 * Earlier builds showed only root tasks on the board and left the flag on tasks later moved under
 * another task or turned into cycles; shown now, those would return as cards nobody put there.
 */
export function cleanUpBoard(ws: WorkspaceDoc): number {
  return ws.transact(() => {
    let changed = 0;
    ws.tasks.forEach((map) => {
      if (!map.has('onBoard')) return;
      const rootTask = map.get('parentId') === undefined && (map.get('kind') ?? 'task') === 'task';
      if (rootTask) return;
      map.delete('onBoard');
      changed++;
    });
    ws.meta.set('boardTakesAnyTask', true);
    return changed;
  });
}
