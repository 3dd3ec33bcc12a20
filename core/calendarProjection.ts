import type { WorkspaceDoc } from './document';
import type { Id } from './ids';
import { isLive, type CalendarDate, type Task } from './model';
import { ORDER_STEP } from './order';
import { compareCalendarProjection, placeInColumn, type Place } from './projectionOrder';
import { childIndex } from './taskIndex';
import { isCalendarDate } from './taskDates';
import { getTask, listTasks, updateTask, writeTaskKey } from './tasks';

/** Dated tasks not in the trash; archived ones stay, since a calendar also looks back. */
export function calendarTasks(ws: WorkspaceDoc): Task[] {
  return listTasks(ws).filter((task) => task.deletedAt === undefined && task.due !== undefined);
}

function leavesOf(tasks: readonly Task[]): Task[] {
  const live = tasks.filter(isLive);
  const parents = new Set(live.map((task) => task.parentId));
  return live.filter((task) => task.kind === 'task' && !parents.has(task.id));
}

/** Live ordinary tasks without live children: one concrete step of work each. */
export function leafTasks(ws: WorkspaceDoc): Task[] {
  return leavesOf(listTasks(ws));
}

/**
 * The shelf of undated work: open leaf tasks, then each live cycle's first open undated
 * iteration; dating it makes room for the next.
 */
export function calendarUnscheduledTasks(ws: WorkspaceDoc): Task[] {
  const tasks = listTasks(ws);
  const open = (task: Task): boolean => task.due === undefined && task.status !== 'done';
  const shelf = leavesOf(tasks).filter(open);
  const index = childIndex(tasks);
  for (const cycle of tasks) {
    if (cycle.kind !== 'cycle' || !isLive(cycle)) continue;
    const next = (index.get(cycle.id) ?? []).find((t) => t.kind === 'iteration' && isLive(t) && open(t));
    if (next) shelf.push(next);
  }
  return shelf;
}

/** Gives a task a day and a place within it; the tree order is never touched. */
export function moveCalendarTask(ws: WorkspaceDoc, id: Id, date: CalendarDate, at?: Place): boolean {
  const task = getTask(ws, id);
  // A cycle's dates are carried by its iterations.
  if (!task || task.kind === 'cycle' || !isLive(task) || !isCalendarDate(date)) return false;
  const day = calendarTasks(ws)
    .filter((t) => t.due === date && t.id !== id)
    .sort(compareCalendarProjection);
  const ordered = placeInColumn(day, { ...task, due: date }, at);
  ws.transact(() => {
    updateTask(ws, id, { due: date });
    ordered.forEach((card, i) => writeTaskKey(ws, card.id, 'calendarOrder', (i + 1) * ORDER_STEP));
  });
  return true;
}
