// Line-level Markdown edits: task and list items, heading levels, indentation and the end of an
// empty list item. Each is a function of the editor state that returns the transaction to dispatch,
// or null when nothing would change.
import { EditorSelection, type ChangeSpec, type EditorState, type TransactionSpec } from '@codemirror/state';
import { indentOf, touchedLines } from './selectionLines';

export type LineKind = 'checkbox' | 'list';

const TASK_PREFIX = /^[-*+][ \t]+\[[ xX]\](?=[ \t]|$)[ \t]*/;
const BULLET_PREFIX = /^[-*+][ \t]+/;
const HEADING_PREFIX = /^#{1,6}[ \t]+/;
const LIST_PREFIX = /^(?:[-*+]|\d{1,9}[.)])[ \t]+(?:\[[ xX]\][ \t]*)?/;
const LIST_LINE = /^[ \t]*(?:[-*+]|\d{1,9}[.)])[ \t]/;
const EMPTY_ITEM = /^([ \t]*)(?:[-*+]|\d{1,9}[.)])[ \t]+(?:\[[ xX]\][ \t]*)?$/;
const HEADING_AT_START = /^[ \t]*(#{1,6})[ \t]/;

const ITEM_MARKERS: Readonly<Record<LineKind, string>> = { checkbox: '- [ ] ', list: '- ' };

/** Applies line changes and maps the selection so that a caret at an inserted marker lands after it. */
function withChanges(state: EditorState, changes: ChangeSpec[], assoc: 1 | -1 = 1): TransactionSpec | null {
  if (changes.length === 0) return null;
  const set = state.changes(changes);
  return { changes: set, selection: state.selection.map(set, assoc), userEvent: 'input' };
}

/** A new item of the kind after the last character, caret after its marker. */
export function appendLineItem(state: EditorState, kind: LineKind): TransactionSpec {
  const end = state.doc.length;
  const newline = end > 0 && state.sliceDoc(end - 1) !== '\n' ? '\n' : '';
  const insert = newline + ITEM_MARKERS[kind];
  return { changes: { from: end, insert }, selection: EditorSelection.cursor(end + insert.length), userEvent: 'input' };
}

/** Turns the selected lines into task or bullet items, or takes the kind away when all have it. */
export function transformLines(state: EditorState, kind: LineKind): TransactionSpec | null {
  const anySelected = state.selection.ranges.some((range) => !range.empty);
  const lines = touchedLines(state).filter((line) => !anySelected || line.text.trim() !== '');
  const parts = lines.map((line) => {
    const indent = indentOf(line.text).length;
    const body = line.text.slice(indent);
    return { start: line.from + indent, body, task: TASK_PREFIX.exec(body)?.[0], bullet: BULLET_PREFIX.exec(body)?.[0] };
  });
  const has = (part: (typeof parts)[number]) => (kind === 'checkbox' ? part.task !== undefined : part.bullet !== undefined && part.task === undefined);
  const changes: ChangeSpec[] = [];
  if (parts.length > 0 && parts.every(has)) {
    for (const part of parts) changes.push({ from: part.start, to: part.start + (kind === 'checkbox' ? part.task! : part.bullet!).length });
    return withChanges(state, changes);
  }
  for (const part of parts) {
    if (kind === 'checkbox') {
      if (part.task !== undefined) continue;
      changes.push({ from: part.start, to: part.start + (part.bullet?.length ?? 0), insert: ITEM_MARKERS.checkbox });
    } else {
      if (part.task !== undefined) changes.push({ from: part.start, to: part.start + part.task.length, insert: ITEM_MARKERS.list });
      else if (part.bullet === undefined) changes.push({ from: part.start, insert: ITEM_MARKERS.list });
    }
  }
  return withChanges(state, changes);
}

/** Sets the heading level of the selected lines; 0 makes them plain text. */
export function setHeading(state: EditorState, level: number): TransactionSpec | null {
  const marker = level > 0 ? `${'#'.repeat(Math.min(level, 6))} ` : '';
  const changes: ChangeSpec[] = [];
  for (const line of touchedLines(state)) {
    const indent = indentOf(line.text).length;
    const body = line.text.slice(indent);
    const prefix = HEADING_PREFIX.exec(body)?.[0] ?? LIST_PREFIX.exec(body)?.[0] ?? '';
    if (level > 0) {
      // A heading is never indented and never a list item.
      if (indent === 0 && prefix === marker) continue;
      changes.push({ from: line.from, to: line.from + indent + prefix.length, insert: marker });
    } else if (prefix !== '') {
      changes.push({ from: line.from + indent, to: line.from + indent + prefix.length });
    }
  }
  return withChanges(state, changes);
}

export function headingLevelAt(state: EditorState): number {
  const line = state.doc.lineAt(state.selection.main.head);
  return HEADING_AT_START.exec(line.text)?.[1]?.length ?? 0;
}

/** The level after the one at the caret in the cycle 1, 2, 3, plain. */
export function nextHeadingLevel(level: number): number {
  return level >= 3 ? 0 : level + 1;
}

/** Tab and Shift-Tab: two spaces at a lone caret on a plain line, else whole lines in or out. */
export function indentSelection(state: EditorState, outdent: boolean): TransactionSpec {
  const main = state.selection.main;
  if (!outdent && state.selection.ranges.length === 1 && main.empty && !LIST_LINE.test(state.doc.lineAt(main.head).text)) {
    return { changes: { from: main.head, insert: '  ' }, selection: EditorSelection.cursor(main.head + 2), userEvent: 'input' };
  }
  const changes: ChangeSpec[] = [];
  for (const line of touchedLines(state)) {
    if (!outdent) {
      if (line.length > 0) changes.push({ from: line.from, insert: '  ' });
      continue;
    }
    const remove = line.text.startsWith('\t') ? 1 : /^ {0,2}/.exec(line.text)![0].length;
    if (remove > 0) changes.push({ from: line.from, to: line.from + remove });
  }
  return withChanges(state, changes, outdent ? -1 : 1) ?? {};
}

/** Enter on an empty item: a nested one steps out a level, a top-level one loses its marker. */
export function endEmptyItem(state: EditorState): TransactionSpec | null {
  const main = state.selection.main;
  if (state.selection.ranges.length !== 1 || !main.empty) return null;
  const line = state.doc.lineAt(main.head);
  if (main.head !== line.to) return null;
  const match = EMPTY_ITEM.exec(line.text);
  if (!match) return null;
  const indent = match[1]!;
  if (indent === '') {
    return { changes: { from: line.from, to: line.to }, selection: EditorSelection.cursor(line.from), userEvent: 'input' };
  }
  const remove = indent.startsWith('\t') ? 1 : /^ {1,2}/.exec(indent)![0].length;
  return { changes: { from: line.from, to: line.from + remove }, selection: EditorSelection.cursor(line.to - remove), userEvent: 'input' };
}
