import { EditorState } from '@codemirror/state';
import { describe, expect, test } from 'vitest';
import { ySyncFacet } from 'y-codemirror.next';
import * as Y from 'yjs';
import { bodyBinding, bodyText, createBodyUndoManager } from './bodyBinding';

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

test('the shared text comes back whole, also when written piece by piece', () => {
  const doc = new Y.Doc();
  const shared = doc.getText('md');
  for (const piece of ['a', 'bc', '\n', 'Қазақ ', '😀']) shared.insert(shared.length, piece);
  expect(bodyText(shared)).toBe('abc\nҚазақ 😀');
  expect(bodyText(doc.getText('empty'))).toBe('');
});
