import type { WorkspaceDoc } from './document';
import type { CalendarDate } from './model';
import { listTasks, updateTask } from './tasks';

export const CALENDAR_DATE_PATTERN = /^\d{4}-\d{2}-\d{2}$/;

export function isCalendarDate(value: unknown): value is CalendarDate {
  return typeof value === 'string' && CALENDAR_DATE_PATTERN.test(value);
}

/** The day of a moment in the device's time zone. */
export function localCalendarDate(ms: number): CalendarDate {
  const date = new Date(ms);
  const pad = (value: number, width: number): string => String(value).padStart(width, '0');
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

/**
 * Older builds stored a task's day as a UTC moment although it always meant a calendar cell;
 * this brings back the local day that was picked. Unreadable values are left alone.
 */
export function migrateTaskDates(ws: WorkspaceDoc): number {
  return ws.transact(() => {
    let changed = 0;
    for (const task of listTasks(ws)) {
      const due: unknown = task.due;
      if (due === undefined || isCalendarDate(due)) continue;
      const at = typeof due === 'string' ? Date.parse(due) : typeof due === 'number' ? due : Number.NaN;
      if (Number.isNaN(new Date(at).getTime())) continue;
      updateTask(ws, task.id, { due: localCalendarDate(at) });
      changed++;
    }
    return changed;
  });
}
