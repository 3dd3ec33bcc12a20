// Inline markers toggled over every selection range: the content between leading and trailing white
// space is wrapped, or unwrapped when the markers stand inside or just outside it.
import { EditorSelection, type EditorState, type TransactionSpec } from '@codemirror/state';

export type InlineAction = 'bold' | 'italic' | 'strike' | 'code';

export const INLINE_MARKERS: Readonly<Record<InlineAction, string>> = { bold: '**', italic: '*', strike: '~~', code: '`' };

export function toggleInline(state: EditorState, kind: InlineAction): TransactionSpec {
  const marker = INLINE_MARKERS[kind];
  const size = marker.length;
  return state.changeByRange((range) => {
    const text = state.sliceDoc(range.from, range.to);
    const content = text.trim();
    if (content === '') {
      // An empty range or one of only white space gets an empty pair at its start.
      return {
        changes: { from: range.from, insert: marker + marker },
        range: EditorSelection.cursor(range.from + size),
      };
    }
    const from = range.from + (text.length - text.trimStart().length);
    const to = from + content.length;
    if (content.length >= 2 * size && content.startsWith(marker) && content.endsWith(marker)) {
      return {
        changes: [
          { from, to: from + size },
          { from: to - size, to },
        ],
        range: EditorSelection.range(from, to - 2 * size),
      };
    }
    if (state.sliceDoc(from - size, from) === marker && state.sliceDoc(to, to + size) === marker) {
      return {
        changes: [
          { from: from - size, to: from },
          { from: to, to: to + size },
        ],
        range: EditorSelection.range(from - size, to - size),
      };
    }
    return {
      changes: [
        { from, insert: marker },
        { from: to, insert: marker },
      ],
      range: EditorSelection.range(from + size, to + size),
    };
  });
}
