// Editor states written as text with the selection drawn in: ‸ is a caret, «…» a selected range
// (anchor at «, head at »). Lets editor tests read as tables of before and after.
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState, type Extension, type TransactionSpec } from '@codemirror/state';

export function stateOf(marked: string, extensions: Extension = []): EditorState {
  let text = '';
  const ranges: { anchor: number; head: number }[] = [];
  let open = -1;
  for (const char of marked) {
    if (char === '‸') ranges.push({ anchor: text.length, head: text.length });
    else if (char === '«') open = text.length;
    else if (char === '»') {
      ranges.push({ anchor: open, head: text.length });
      open = -1;
    } else text += char;
  }
  if (ranges.length === 0) ranges.push({ anchor: text.length, head: text.length });
  const state = EditorState.create({
    doc: text,
    selection: EditorSelection.create(ranges.map((r) => EditorSelection.range(r.anchor, r.head))),
    extensions: [EditorState.allowMultipleSelections.of(true), extensions],
  });
  // A new state is parsed only for a moment (less on a busy machine); tests read the whole tree.
  const tree = ensureSyntaxTree(state, state.doc.length, 10_000);
  return tree && tree !== syntaxTree(state) ? state.update({}).state : state;
}

export function markedOf(state: EditorState): string {
  const marks: { at: number; mark: string }[] = [];
  for (const range of state.selection.ranges) {
    if (range.empty) marks.push({ at: range.head, mark: '‸' });
    else marks.push({ at: range.from, mark: '«' }, { at: range.to, mark: '»' });
  }
  marks.sort((a, b) => b.at - a.at);
  let text = state.doc.toString();
  for (const { at, mark } of marks) text = text.slice(0, at) + mark + text.slice(at);
  return text;
}

/** The marked text after applying a transform; "unchanged" when it returns null. */
export function applied(marked: string, transform: (state: EditorState) => TransactionSpec | null, extensions: Extension = []): string {
  const state = stateOf(marked, extensions);
  const change = transform(state);
  return change ? markedOf(state.update(change).state) : 'unchanged';
}
