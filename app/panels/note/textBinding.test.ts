import { describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { diffText, mapPosition, type DeltaStep } from './textBinding';

function apply(text: string, change: { index: number; remove: number; insert: string } | null): string {
  if (!change) return text;
  return text.slice(0, change.index) + change.insert + text.slice(change.index + change.remove);
}

describe('a field edit as one change', () => {
  test.each([
    ['typing at the end', 'abc', 'abcd', undefined, { index: 3, remove: 0, insert: 'd' }],
    ['typing a letter beside the same letter goes where the caret is', 'aa', 'aaa', 2, { index: 1, remove: 0, insert: 'a' }],
    ['deleting inside a run', 'aaa', 'aa', 1, { index: 1, remove: 1, insert: '' }],
    ['replacing a selection', 'one two three', 'one 2 three', 5, { index: 4, remove: 3, insert: '2' }],
    ['pasting over everything', 'old', 'new text', 8, { index: 0, remove: 3, insert: 'new text' }],
    ['no change', 'same', 'same', 2, null],
  ])('%s', (_case, before, after, caret, change) => {
    const found = diffText(before, after, caret);
    expect(found).toEqual(change);
    expect(apply(before, found)).toBe(after);
  });
});

describe('the caret through a change from elsewhere', () => {
  test.each([
    ['text inserted before it', [{ retain: 2 }, { insert: 'xyz' }], 5, 8],
    ['text inserted after it', [{ retain: 6 }, { insert: 'xyz' }], 5, 5],
    ['text inserted at it', [{ retain: 5 }, { insert: 'xy' }], 5, 7],
    ['text removed before it', [{ retain: 1 }, { delete: 2 }], 5, 3],
    ['a removal around it', [{ retain: 3 }, { delete: 4 }], 5, 3],
    ['text removed after it', [{ retain: 6 }, { delete: 2 }], 5, 5],
  ] as [string, DeltaStep[], number, number][])('%s', (_case, delta, caret, expected) => {
    expect(mapPosition(caret, delta)).toBe(expected);
  });

  test('follows what a shared text reports', () => {
    const doc = new Y.Doc();
    const text = doc.getText('md');
    text.insert(0, 'hello world');
    let caret = 6; // before "world"
    text.observe((event) => {
      caret = mapPosition(caret, event.delta as DeltaStep[]);
    });
    doc.transact(() => {
      text.insert(0, '>> ');
      text.delete(9, 6);
    });
    expect(text.toString()).toBe('>> hello ');
    expect(caret).toBe(9);
  });
});
