import { EditorState } from '@codemirror/state';
import { describe, expect, test } from 'vitest';
import { ySyncFacet } from 'y-codemirror.next';
import * as Y from 'yjs';
import { bodyBinding, bodyText, createBodyUndoManager, holdsText } from './bodyBinding';

describe('the body binding undo manager', () => {
  test('undo reverts only what the editor wrote, never a change from elsewhere', () => {
    const doc = new Y.Doc({ gc: false });
    const text = doc.getText('md');
    const state = EditorState.create({ extensions: bodyBinding(text) });
    const editorOrigin = state.facet(ySyncFacet);
    const manager = createBodyUndoManager(text);
    manager.addTrackedOrigin(editorOrigin);

    doc.transact(() => text.insert(0, 'mine '), editorOrigin);
    // A remote update, a change of this device's other code, and one with no origin at all.
    const remote = new Y.Doc({ gc: false });
    Y.applyUpdate(remote, Y.encodeStateAsUpdate(doc));
    remote.getText('md').insert(5, 'theirs ');
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(remote, Y.encodeStateVector(doc)), 'sync');
    doc.transact(() => text.insert(text.length, 'menu '), 'local');
    text.insert(text.length, 'bare');
    expect(text.toString()).toBe('mine theirs menu bare');

    manager.undo();
    expect(text.toString()).toBe('theirs menu bare');
    expect(manager.undoStack).toHaveLength(0);
    manager.redo();
    expect(text.toString()).toBe('mine theirs menu bare');
    manager.destroy();
  });
});

describe('the editor holding the stored text', () => {
  const text = 'first line\nsecond\n\nlast';
  test.each<[string, string, boolean]>([
    ['the same text', text, true],
    ['an empty text', '', false],
    ['one character shorter', text.slice(0, -1), false],
    ['a changed first character', 'F' + text.slice(1), false],
    ['a changed last character', text.slice(0, -1) + 'T', false],
    ['a line break moved, same length', 'first lin\ne second\n\nlast', false],
    ['a line break in place of a space', 'first\nline\nsecond\n\nlast', false],
  ])('%s', (_name, other, same) => {
    expect(holdsText(EditorState.create({ doc: text }).doc, other)).toBe(same);
  });

  test('the shared text comes back whole, also when written piece by piece', () => {
    const doc = new Y.Doc();
    const shared = doc.getText('md');
    for (const piece of ['a', 'bc', '\n', 'Қазақ ', '😀']) shared.insert(shared.length, piece);
    expect(bodyText(shared)).toBe('abc\nҚазақ 😀');
    expect(holdsText(EditorState.create({ doc: 'abc\nҚазақ 😀' }).doc, bodyText(shared))).toBe(true);
  });
});
