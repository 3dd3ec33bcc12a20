// Where the tree's rows stand in the scroll box: rows of a few fixed heights, drawn only where the
// box shows them (five thousand tasks cost what a screenful costs).
import type { TreeRow } from './taskTree';

export const ROW_HEIGHTS: Readonly<Record<TreeRow['kind'], number>> = {
  task: 32,
  project: 34,
  group: 28,
  seam: 10,
  add: 32,
  label: 28,
};
const OVERSCAN_PX = 200;

/** Each row's top, and the total height after the last. */
export function rowOffsets(rows: readonly TreeRow[]): { tops: number[]; total: number } {
  const tops: number[] = new Array(rows.length);
  let y = 0;
  for (let i = 0; i < rows.length; i++) {
    tops[i] = y;
    y += ROW_HEIGHTS[rows[i]!.kind];
  }
  return { tops, total: y };
}

/** The first and one-past-last rows that meet the view, with some margin on both sides. */
export function rowsInView(tops: readonly number[], total: number, scrollTop: number, viewHeight: number): { first: number; last: number } {
  const from = scrollTop - OVERSCAN_PX;
  const to = scrollTop + viewHeight + OVERSCAN_PX;
  let lo = 0;
  let hi = tops.length;
  // The last row starting at or above `from`.
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid]! <= from) lo = mid + 1;
    else hi = mid;
  }
  const first = Math.max(0, lo - 1);
  let last = first;
  while (last < tops.length && tops[last]! < to) last++;
  return { first, last: Math.min(tops.length, Math.max(last, total > 0 ? first : 0)) };
}
