// Keeping a plain text field and a note body's shared text in step: a field edit becomes the one
// change that turns the old text into the new, and a change from elsewhere moves the caret with
// the text around it instead of throwing it to the end.

export interface TextChange {
  index: number;
  remove: number;
  insert: string;
}

/**
 * The single replacement between two texts: the common start and end are kept. Where the choice is
 * open (typing a letter next to the same letter) the caret, when given, decides where the change is.
 */
export function diffText(before: string, after: string, caret?: number): TextChange | null {
  if (before === after) return null;
  let start = 0;
  const shortest = Math.min(before.length, after.length);
  const startLimit = caret === undefined ? shortest : Math.min(shortest, Math.max(0, caret - Math.max(0, after.length - before.length)));
  while (start < startLimit && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  let end = 0;
  while (end < shortest - start && before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)) end++;
  return { index: start, remove: before.length - start - end, insert: after.slice(start, after.length - end) };
}

/** One step of a shared-text change, as the document reports it. */
export type DeltaStep = { retain: number } | { insert: string | object } | { delete: number };

/** Where a position lands after a change: text inserted at or before it pushes it on, removed text pulls it back. */
export function mapPosition(position: number, delta: readonly DeltaStep[]): number {
  let oldAt = 0;
  let shift = 0;
  for (const step of delta) {
    if (oldAt > position) break;
    if ('retain' in step) {
      oldAt += step.retain;
    } else if ('insert' in step) {
      shift += typeof step.insert === 'string' ? step.insert.length : 1;
    } else {
      shift -= Math.min(step.delete, Math.max(0, position - oldAt));
      oldAt += step.delete;
    }
  }
  return Math.max(0, position + shift);
}
