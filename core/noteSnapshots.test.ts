import * as Y from 'yjs';
import { describe, expect, test } from 'vitest';
import { encodeSnapshot, textAtSnapshot, VersionUnreadableError } from './noteSnapshots';

function body(): Y.Doc {
  return new Y.Doc({ gc: false });
}

describe('version snapshots', () => {
  test('each snapshot reads back the text of its moment, whatever was deleted since', () => {
    const doc = body();
    const text = doc.getText('md');
    const moments: [string, string][] = [];
    const edits: ((t: Y.Text) => void)[] = [
      (t) => t.insert(0, 'Привет 😀 мир\n'),
      (t) => t.insert(t.length, 'Қазақ тілі: ғ ң ү ұ ө\n'),
      (t) => t.delete(7, 2),
      (t) => t.insert(0, '👩‍👩‍👧 family\n'),
      (t) => t.delete(0, t.length),
    ];
    for (const edit of edits) {
      edit(text);
      moments.push([encodeSnapshot(doc), text.toString()]);
    }
    for (const [snapshot, expected] of moments) expect(textAtSnapshot(doc, snapshot)).toBe(expected);
    expect(moments[1]![1]).toContain('😀');
  });

  test('a snapshot travels: another copy of the body reads the same past text', () => {
    const mine = body();
    mine.getText('md').insert(0, 'first draft ✍️');
    const snapshot = encodeSnapshot(mine);
    mine.getText('md').delete(0, 5);
    const theirs = body();
    Y.applyUpdate(theirs, Y.encodeStateAsUpdate(mine));
    expect(textAtSnapshot(theirs, snapshot)).toBe('first draft ✍️');
  });

  test.each([
    ['a body that has not received the text the snapshot names', 'missing'],
    ['a snapshot that is not base64', '@@@'],
    ['bytes that are no snapshot', 'AAECAwQFBgc='],
  ])('%s is refused, never read as a partial text', (_name, kind) => {
    const source = body();
    source.getText('md').insert(0, 'text written elsewhere');
    const snapshot = kind === 'missing' ? encodeSnapshot(source) : kind;
    expect(() => textAtSnapshot(body(), snapshot)).toThrow(VersionUnreadableError);
  });
});
