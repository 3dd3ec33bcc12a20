// Line-by-line comparison of two versions of a note. Notes are prose: a person wants to see which
// paragraphs went and which came, not a minimal set of character edits.

export type DiffKind = 'same' | 'removed' | 'added';

export interface DiffLine {
  kind: DiffKind;
  text: string;
}

/**
 * The largest comparison table, in cells, built for the lines that differ. Beyond it the differing
 * block is shown whole (removed, then added): a quadratic table of two long, unrelated versions
 * would take the window's memory and time.
 */
export const DIFF_TABLE_LIMIT = 4_000_000;

/** The lines between the common head and tail, compared through their longest common subsequence. */
function compareMiddle(a: readonly string[], b: readonly string[], out: DiffLine[], tableLimit: number): void {
  const rows = a.length + 1;
  const columns = b.length + 1;
  if (a.length === 0 || b.length === 0 || rows * columns > tableLimit) {
    for (const text of a) out.push({ kind: 'removed', text });
    for (const text of b) out.push({ kind: 'added', text });
    return;
  }
  // Cell (i, j) is the length of the common subsequence of a[i..] and b[j..], filled from the end.
  const table = new Uint32Array(rows * columns);
  for (let i = a.length - 1; i >= 0; i--) {
    for (let j = b.length - 1; j >= 0; j--) {
      const here = i * columns + j;
      table[here] = a[i] === b[j] ? table[here + columns + 1]! + 1 : Math.max(table[here + columns]!, table[here + 1]!);
    }
  }
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      out.push({ kind: 'same', text: a[i]! });
      i++;
      j++;
    } else if (table[(i + 1) * columns + j]! >= table[i * columns + j + 1]!) {
      // On a tie the removal comes first.
      out.push({ kind: 'removed', text: a[i]! });
      i++;
    } else {
      out.push({ kind: 'added', text: b[j]! });
      j++;
    }
  }
  for (; i < a.length; i++) out.push({ kind: 'removed', text: a[i]! });
  for (; j < b.length; j++) out.push({ kind: 'added', text: b[j]! });
}

/** What changed from `past` to `current`, line by line; empty when the texts are equal. */
export function diffLines(past: string, current: string, tableLimit: number = DIFF_TABLE_LIMIT): DiffLine[] {
  if (past === current) return [];
  const a = past.split('\n');
  const b = current.split('\n');
  // The common head and tail need no table: most versions differ in a few lines of a long note.
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head++;
  let tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
  const out: DiffLine[] = [];
  for (let k = 0; k < head; k++) out.push({ kind: 'same', text: a[k]! });
  compareMiddle(a.slice(head, a.length - tail), b.slice(head, b.length - tail), out, tableLimit);
  for (let k = a.length - tail; k < a.length; k++) out.push({ kind: 'same', text: a[k]! });
  return out;
}
