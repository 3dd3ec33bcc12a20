import type { Id } from './ids';
import type { Task, TaskStatus } from './model';
import { compareIds } from './order';

/** The key of a card without a number: the largest exact integer, so such cards go last. */
export const UNNUMBERED = Number.MAX_SAFE_INTEGER;

export type SlotPosition = 'before' | 'after';

/** A place beside a card, as a drop from another view knows it. */
export interface Slot {
  id: Id;
  position: SlotPosition;
}

/** Nothing: the end; a card: before it; a slot: beside its card, or the end when that card is elsewhere. */
export type Place = Id | Slot | null | undefined;

type Card = Pick<Task, 'id' | 'status' | 'order' | 'created' | 'updated' | 'completedAt' | 'kanbanOrder' | 'calendarOrder'>;

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/**
 * Board column order. Equal keys fall back to the identifier, so merged replicas show one order.
 */
export function compareKanbanProjection(a: Card, b: Card): number {
  let result: number;
  if (a.kanbanOrder !== undefined || b.kanbanOrder !== undefined) {
    result = (a.kanbanOrder ?? UNNUMBERED) - (b.kanbanOrder ?? UNNUMBERED);
  } else if (a.status === 'done' && b.status === 'done') {
    // The most recently finished first.
    result = compareText(b.completedAt ?? b.updated, a.completedAt ?? a.updated);
  } else {
    result = compareText(a.created, b.created) || a.order - b.order;
  }
  return result || compareIds(a.id, b.id);
}

const STATUS_RANK: Readonly<Record<TaskStatus, number>> = { doing: 0, todo: 1, done: 2 };

/** Calendar day order; equal keys fall back to the identifier. */
export function compareCalendarProjection(a: Card, b: Card): number {
  let result: number;
  if (a.calendarOrder !== undefined || b.calendarOrder !== undefined) {
    result = (a.calendarOrder ?? UNNUMBERED) - (b.calendarOrder ?? UNNUMBERED);
  } else {
    result = STATUS_RANK[a.status] - STATUS_RANK[b.status] || a.order - b.order || compareText(a.created, b.created);
  }
  return result || compareIds(a.id, b.id);
}

/** The index at which a card lands in an ordered column that excludes it. */
export function resolvePlace(column: ReadonlyArray<{ id: Id }>, at: Place): number {
  if (at === null || at === undefined) return column.length;
  const cardId = typeof at === 'string' ? at : at.id;
  const index = column.findIndex((card) => card.id === cardId);
  if (index < 0) return column.length;
  return typeof at !== 'string' && at.position === 'after' ? index + 1 : index;
}

/** The column with `card` inserted at the place. */
export function placeInColumn<T extends { id: Id }>(column: readonly T[], card: T, at: Place): T[] {
  const index = resolvePlace(column, at);
  return [...column.slice(0, index), card, ...column.slice(index)];
}
