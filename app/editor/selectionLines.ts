// Which lines a selection touches: the rule every line command and the "move to tasks" action share.
import type { EditorState, Line } from '@codemirror/state';

/**
 * The lines touched by the selection, in document order and each once. A non-empty range that ends
 * exactly at a line's start stops at the line before; an empty range touches its own line. With
 * `nonEmptyOnly`, carets touch nothing.
 */
export function touchedLines(state: EditorState, nonEmptyOnly = false): Line[] {
  const numbers = new Set<number>();
  for (const range of state.selection.ranges) {
    if (nonEmptyOnly && range.empty) continue;
    const first = state.doc.lineAt(range.from).number;
    let last = state.doc.lineAt(range.to).number;
    if (!range.empty && last > first && state.doc.line(last).from === range.to) last--;
    for (let n = first; n <= last; n++) numbers.add(n);
  }
  return [...numbers].sort((a, b) => a - b).map((n) => state.doc.line(n));
}

/** Zero-based numbers of the lines that non-empty ranges touch, as the Markdown task parser counts them. */
export function selectedLineNumbers(state: EditorState): number[] {
  return touchedLines(state, true).map((line) => line.number - 1);
}

/** A Markdown task item: a bullet, white space, a box, then white space or the line end. */
export const TASK_LINE = /^[ \t]*[-*+][ \t]+\[[ xX]\](?:[ \t]|$)/;

export function selectionHasMarkdownTasks(state: EditorState): boolean {
  return touchedLines(state, true).some((line) => TASK_LINE.test(line.text));
}

/** The leading spaces and tabs of a line. */
export function indentOf(text: string): string {
  return /^[ \t]*/.exec(text)![0];
}
