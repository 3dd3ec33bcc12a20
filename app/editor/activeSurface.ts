// The one active editing surface of the window, the open note's editor or its reading view, and the
// requests that callers outside the editor make through it. A checkbox or list request made while the
// reading view shows is held for the next editor of the same note: it can never land in another note.
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { Id } from '../../core/ids';
import { invoke } from '../native';
import { headingLevelAtCursor, runTransform, setHeadingLevel, toggleInlineMarkdown, transformSelectedLines } from './editorCommands';
import type { InlineAction } from './inlineFormat';
import { insertBlock, wrapMarkdownLink } from './insertions';
import { nextHeadingLevel, type LineKind } from './lineCommands';
import { selectedLineNumbers, selectionHasMarkdownTasks } from './selectionLines';

type Surface = { kind: 'editor'; view: EditorView; noteId: Id } | { kind: 'reading'; element: HTMLElement; noteId: Id };

let active: Surface | null = null;
let pending: { kind: LineKind; noteId: Id } | null = null;

/** Registers the open note's editor, or clears the editor registered. */
export function setActiveEditor(view: EditorView | null, noteId?: Id): void {
  if (!view || noteId === undefined) {
    if (active?.kind === 'editor') active = null;
    return;
  }
  active = { kind: 'editor', view, noteId };
  const waiting = pending;
  pending = null;
  if (waiting && waiting.noteId === noteId) transformSelectedLines(view, waiting.kind, true);
}

/** A closing editor steps down only if it is still the one registered. */
export function releaseActiveEditor(view: EditorView): void {
  if (active?.kind === 'editor' && active.view === view) active = null;
}

export function setActiveReadingView(element: HTMLElement | null, noteId?: Id): void {
  if (!element || noteId === undefined) {
    if (active?.kind === 'reading') active = null;
    return;
  }
  active = { kind: 'reading', element, noteId };
}

function editor(): EditorView | null {
  return active?.kind === 'editor' ? active.view : null;
}

/** The note the pending line action belongs to, for tests and the shell. */
export function pendingLineAction(): { kind: LineKind; noteId: Id } | null {
  return pending;
}

function requestLines(kind: LineKind, noteId?: Id): boolean {
  const view = editor();
  if (view) return transformSelectedLines(view, kind);
  const owner = noteId ?? active?.noteId;
  pending = owner !== undefined ? { kind, noteId: owner } : null;
  return false;
}

export const requestTaskCheckbox = (noteId?: Id) => requestLines('checkbox', noteId);
export const requestBulletList = (noteId?: Id) => requestLines('list', noteId);

export function requestInlineFormat(kind: InlineAction): boolean {
  const view = editor();
  return view ? toggleInlineMarkdown(view, kind) : false;
}

export function requestSelectAll(): boolean {
  const view = editor();
  if (!view) return false;
  view.dispatch({ selection: EditorSelection.single(0, view.state.doc.length) });
  view.focus();
  return true;
}

function selectedText(view: EditorView): string {
  const main = view.state.selection.main;
  return view.state.sliceDoc(main.from, main.to);
}

export function requestCopy(): boolean {
  const view = editor();
  if (!view) return false;
  const text = selectedText(view);
  if (text !== '') void navigator.clipboard?.writeText(text).catch(() => undefined);
  view.focus();
  return true;
}

export async function requestCut(): Promise<boolean> {
  const view = editor();
  if (!view) return false;
  const main = view.state.selection.main;
  if (main.empty) return true;
  try {
    await navigator.clipboard.writeText(view.state.sliceDoc(main.from, main.to));
  } catch {
    view.focus();
    return true;
  }
  runTransform(view, { changes: { from: main.from, to: main.to }, selection: EditorSelection.cursor(main.from), userEvent: 'delete.cut' });
  return true;
}

export async function requestPaste(): Promise<boolean> {
  const view = editor();
  if (!view) return false;
  view.focus();
  const pasted = await invoke('native_paste', {}).catch(() => false);
  if (pasted) return true;
  try {
    const text = await navigator.clipboard.readText();
    const main = view.state.selection.main;
    runTransform(view, {
      changes: { from: main.from, to: main.to, insert: text },
      selection: EditorSelection.cursor(main.from + text.length),
      userEvent: 'input.paste',
    });
  } catch {
    view.focus();
  }
  return true;
}

export function requestInsertBlock(text: string): boolean {
  const view = editor();
  return view ? runTransform(view, insertBlock(view.state, text)) : false;
}

export function requestMarkdownLink(): boolean {
  const view = editor();
  return view ? runTransform(view, wrapMarkdownLink(view.state)) : false;
}

export function requestHeading(level: number): boolean {
  const view = editor();
  return view ? setHeadingLevel(view, level) : false;
}

export function requestHeadingCycle(): boolean {
  const view = editor();
  return view ? setHeadingLevel(view, nextHeadingLevel(headingLevelAtCursor(view))) : false;
}

export function selectedEditorLineNumbers(): number[] {
  const view = editor();
  return view ? selectedLineNumbers(view.state) : [];
}

export function selectedEditorHasMarkdownTasks(): boolean {
  const view = editor();
  return view ? selectionHasMarkdownTasks(view.state) : false;
}

/** Jumps to a heading from the outline: the caret at its offset in an editor, its element in reading. */
export function revealHeading(offset: number, headingIndex: number): void {
  if (active?.kind === 'editor') {
    const view = active.view;
    const at = Math.min(Math.max(0, offset), view.state.doc.length);
    view.dispatch({ selection: EditorSelection.cursor(at), effects: EditorView.scrollIntoView(at, { y: 'start' }) });
    view.focus();
  } else if (active?.kind === 'reading') {
    active.element.querySelector(`[data-h="${headingIndex}"]`)?.scrollIntoView({ block: 'start' });
  }
}
