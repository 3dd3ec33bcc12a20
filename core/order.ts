import type { Id } from './ids';

export const ORDER_STEP = 1024;

export interface Ordered {
  order: number;
  id: Id;
}

/** Key for an item placed between two neighbours; null stands for the edge of the list. */
export function orderBetween(before: number | null, after: number | null): number {
  if (before === null && after === null) return 0;
  if (before === null) return (after as number) - ORDER_STEP;
  if (after === null) return before + ORDER_STEP;
  return (before + after) / 2;
}

export function orderAtEnd(items: ReadonlyArray<{ order: number }>): number {
  if (items.length === 0) return 0;
  let max = -Infinity;
  for (const item of items) if (item.order > max) max = item.order;
  return max + ORDER_STEP;
}

export function compareIds(a: Id, b: Id): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Sort comparator by key, then identifier, so merged equal keys show the same order everywhere. */
export function byOrder(a: Ordered, b: Ordered): number {
  return a.order - b.order || compareIds(a.id, b.id);
}

/**
 * Key for an item placed before the sibling `beforeId`, or at the end when that sibling is not
 * named or not found. `siblings` are in display order and exclude the item itself.
 */
export function orderForPlacement<T extends { id: Id }>(
  siblings: readonly T[],
  keyOf: (item: T) => number,
  beforeId?: Id | null,
): number {
  const index = beforeId == null ? -1 : siblings.findIndex((s) => s.id === beforeId);
  if (index < 0) {
    const last = siblings[siblings.length - 1];
    return orderBetween(last === undefined ? null : keyOf(last), null);
  }
  const after = siblings[index] as T;
  const before = siblings[index - 1];
  return orderBetween(before === undefined ? null : keyOf(before), keyOf(after));
}
