// The two-way binding between an editor and a note body's shared text. Undo and redo go through the
// binding's own undo manager, which tracks only the edits this editor wrote: a change that arrived
// from another device or window is never reverted by the undo key. The manager listens on the body's
// document, which outlives the editor (the store keeps bodies), so it is destroyed with the editor.
import type { Extension } from '@codemirror/state';
import { keymap, ViewPlugin, type EditorView } from '@codemirror/view';
import { yCollab, yUndoManagerKeymap } from 'y-codemirror.next';
import * as Y from 'yjs';

/** An undo manager that tracks nothing until the binding adds its own origin. */
export function createBodyUndoManager(text: Y.Text): Y.UndoManager {
  return new Y.UndoManager(text, { trackedOrigins: new Set() });
}

const [undoBinding, redoBinding] = yUndoManagerKeymap;

/** Undoes this editor's last own edit, as the undo key does. */
export const undoEdit = (view: EditorView): boolean => undoBinding!.run!(view);
export const redoEdit = (view: EditorView): boolean => redoBinding!.run!(view);

export function bodyBinding(text: Y.Text): Extension {
  const undoManager = createBodyUndoManager(text);
  return [
    yCollab(text, null, { undoManager }),
    ViewPlugin.define(() => ({ destroy: () => undoManager.destroy() })),
    keymap.of(yUndoManagerKeymap),
  ];
}

/**
 * The shared text as one string. Yjs builds the string piece by piece; reading one character lets
 * the engine join the pieces once, so that comparing and scanning it later (title, index) do not
 * walk them again each time.
 */
export function bodyText(text: Y.Text): string {
  const body = text.toString();
  body.charCodeAt(0);
  return body;
}
