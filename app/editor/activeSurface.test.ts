// The active surface with a stand-in for the editor's view: a real editor state that dispatches
// into itself, without the DOM that the view would draw into.
import { EditorState, type TransactionSpec } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, test } from 'vitest';
import {
  pendingLineAction,
  releaseActiveEditor,
  requestBulletList,
  requestInsertBlock,
  requestTaskCheckbox,
  selectedEditorLineNumbers,
  setActiveEditor,
  setActiveReadingView,
} from './activeSurface';

function standIn(text: string): EditorView {
  const view = {
    state: EditorState.create({ doc: text, selection: { anchor: text.length } }),
    dispatch(...specs: TransactionSpec[]) {
      view.state = view.state.update(...specs).state;
    },
    focus() {},
  };
  return view as unknown as EditorView;
}

const reading = {} as HTMLElement;

afterEach(() => {
  setActiveEditor(null);
  setActiveReadingView(null);
  requestTaskCheckbox(undefined);
});

describe('the active surface', () => {
  test('a checkbox asked for while reading lands at the end of that note once its editor opens', () => {
    setActiveReadingView(reading, 'note-a');
    expect(requestTaskCheckbox()).toBe(false);
    setActiveReadingView(null);
    const editor = standIn('text');
    setActiveEditor(editor, 'note-a');
    expect(editor.state.doc.toString()).toBe('text\n- [ ] ');
    expect(editor.state.selection.main.head).toBe(editor.state.doc.length);
    expect(pendingLineAction()).toBeNull();
  });

  test('it never lands in another note: the editor of a different note drops it', () => {
    setActiveReadingView(reading, 'note-a');
    requestBulletList();
    setActiveReadingView(null);
    const other = standIn('other');
    setActiveEditor(other, 'note-b');
    expect(other.state.doc.toString()).toBe('other');
    expect(pendingLineAction()).toBeNull();
    releaseActiveEditor(other);
    const later = standIn('a');
    setActiveEditor(later, 'note-a');
    expect(later.state.doc.toString()).toBe('a');
  });

  test('with nothing open nothing is held; with an editor open requests act at once', () => {
    expect(requestTaskCheckbox()).toBe(false);
    expect(pendingLineAction()).toBeNull();
    const editor = standIn('one\ntwo');
    setActiveEditor(editor, 'note-c');
    expect(requestBulletList()).toBe(true);
    expect(editor.state.doc.toString()).toBe('one\n- two');
    expect(requestInsertBlock('# T')).toBe(true);
    expect(editor.state.doc.toString()).toBe('one\n- two\n# T\n');
    expect(selectedEditorLineNumbers()).toEqual([]);
  });

  test('a closing editor that is no longer the active one leaves the new one in place', () => {
    const old = standIn('old');
    const current = standIn('new');
    setActiveEditor(old, 'n1');
    setActiveEditor(current, 'n2');
    releaseActiveEditor(old);
    expect(requestInsertBlock('x')).toBe(true);
    expect(current.state.doc.toString()).toBe('new\nx\n');
  });
});
