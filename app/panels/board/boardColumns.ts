// The board's three columns from the tasks on it: their fixed order, each column's sort, the cap
// on "Done", the neighbour an arrow moves to, and the due date as a card shows it.
import { TASK_STATUSES, type Task, type TaskStatus } from '../../../core/model';
import { compareKanbanProjection } from '../../../core/projectionOrder';
import type { TranslationKey } from '../../i18n';

export const BOARD_COLUMNS: readonly { status: TaskStatus; title: TranslationKey }[] = [
  { status: 'todo', title: 'to-do' },
  { status: 'doing', title: 'in-progress' },
  { status: 'done', title: 'done' },
];

/** "Done" shows only its most recent cards. */
export const DONE_SHOWN = 10;

export interface BoardColumn {
  status: TaskStatus;
  /** The cards shown, in order. */
  cards: Task[];
  /** All of the column's tasks, not only the shown ones. */
  count: number;
}

export function boardColumns(onBoard: readonly Task[]): BoardColumn[] {
  return TASK_STATUSES.map((status) => {
    const all = onBoard.filter((task) => task.status === status).sort(compareKanbanProjection);
    return { status, cards: status === 'done' ? all.slice(0, DONE_SHOWN) : all, count: all.length };
  });
}

/** The column an arrow moves a card to, or none past either end. */
export function neighbourStatus(status: TaskStatus, step: -1 | 1): TaskStatus | null {
  return TASK_STATUSES[TASK_STATUSES.indexOf(status) + step] ?? null;
}

/** The day number and short month in the interface's locale; an unreadable date as stored. */
export function cardDueText(due: string, locale: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(due);
  if (!match) return due;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  if (Number.isNaN(date.getTime()) || date.getDate() !== Number(match[3])) return due;
  return new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'short' }).format(date);
}
