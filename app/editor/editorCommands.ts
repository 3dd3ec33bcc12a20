// The editing commands on an open editor, for its keys, menus and keyboard bar: each runs a state
// transform and gives the keyboard focus back to the editor.
import type { TransactionSpec } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { toggleInline, type InlineAction } from './inlineFormat';
import { appendLineItem, endEmptyItem, headingLevelAt, indentSelection, setHeading, transformLines, type LineKind } from './lineCommands';

/** Dispatches the transform's transaction, if any, and focuses the editor; whether it changed something. */
export function runTransform(view: EditorView, change: TransactionSpec | null): boolean {
  if (change) view.dispatch(change);
  view.focus();
  return change !== null;
}

export function toggleInlineMarkdown(view: EditorView, kind: InlineAction): boolean {
  return runTransform(view, toggleInline(view.state, kind));
}

export function transformSelectedLines(view: EditorView, kind: LineKind, atEnd = false): boolean {
  if (!atEnd) return runTransform(view, transformLines(view.state, kind));
  const change = appendLineItem(view.state, kind);
  view.dispatch(change, { effects: EditorView.scrollIntoView(view.state.doc.length, { y: 'center' }) });
  view.dispatch({ effects: EditorView.scrollIntoView(view.state.selection.main.head, { y: 'center' }) });
  view.focus();
  return true;
}

export function setHeadingLevel(view: EditorView, level: number): boolean {
  return runTransform(view, setHeading(view.state, level));
}

export function headingLevelAtCursor(view: EditorView): number {
  return headingLevelAt(view.state);
}

/** Always handled, so Tab never moves the focus out of the editor. */
export function indentLines(view: EditorView, outdent: boolean): boolean {
  runTransform(view, indentSelection(view.state, outdent));
  return true;
}

/** False elsewhere, so the Markdown language's list continuation handles Enter. */
export function endEmptyListItem(view: EditorView): boolean {
  const change = endEmptyItem(view.state);
  if (!change) return false;
  view.dispatch(change);
  return true;
}
