// What the calendar draws, from plain task records: cards per day in the projection's order, the
// overdue and undated shelves, a shelf card's title and a day's counts. No views here.
import { compareCalendarProjection } from '../../core/workspace';
import type { Id } from '../../core/ids';
import type { CalendarDate, Task } from '../../core/model';

/** The dated tasks by day, each day in the calendar's order. */
export function tasksByDate(tasks: readonly Task[]): Map<CalendarDate, Task[]> {
  const days = new Map<CalendarDate, Task[]>();
  for (const task of tasks) {
    if (task.due === undefined) continue;
    const day = days.get(task.due);
    if (day) day.push(task);
    else days.set(task.due, [task]);
  }
  for (const day of days.values()) day.sort(compareCalendarProjection);
  return days;
}

/** Unfinished, unarchived work due before today, the oldest first. */
export function overdueTasks(tasks: readonly Task[], today: CalendarDate): Task[] {
  return tasks
    .filter((task) => task.due !== undefined && task.due < today && task.status !== 'done' && task.archivedAt === undefined && task.deletedAt === undefined)
    .sort((a, b) => (a.due! < b.due! ? -1 : a.due! > b.due! ? 1 : compareCalendarProjection(a, b)));
}

/** The "No date" shelf: iterations first, each part in the calendar's order. */
export function unscheduledShelf(tasks: readonly Task[]): Task[] {
  const ordered = [...tasks].sort(compareCalendarProjection);
  return [...ordered.filter((task) => task.kind === 'iteration'), ...ordered.filter((task) => task.kind !== 'iteration')];
}

/** A shelf card's title: an iteration is named by its cycle, " / " and its own title. */
export function shelfTitle(task: Task, byId: ReadonlyMap<Id, Task>, words: { untitled: string; cycle: string }): string {
  const own = task.title.trim() === '' ? words.untitled : task.title;
  if (task.kind !== 'iteration') return own;
  const cycle = task.parentId === undefined ? undefined : byId.get(task.parentId);
  const cycleTitle = cycle && cycle.title.trim() !== '' ? cycle.title : words.cycle;
  return `${cycleTitle} / ${own}`;
}

export interface DayCounts {
  done: number;
  pending: number;
}

export function dayCounts(day: readonly Task[] | undefined): DayCounts {
  let done = 0;
  for (const task of day ?? []) if (task.status === 'done') done++;
  return { done, pending: (day?.length ?? 0) - done };
}
