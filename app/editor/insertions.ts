// Text put in at the caret by menus and the keyboard bar: template blocks, Markdown links and wiki
// links around the selection.
import { EditorSelection, type EditorState, type TransactionSpec } from '@codemirror/state';

/** A block of its own lines: a newline in front when the caret is inside a line, one newline after. */
export function insertBlock(state: EditorState, text: string): TransactionSpec {
  const main = state.selection.main;
  const lead = main.from > state.doc.lineAt(main.from).from ? '\n' : '';
  const insert = `${lead}${text.replace(/\n+$/, '')}\n`;
  return {
    changes: { from: main.from, to: main.to, insert },
    selection: EditorSelection.cursor(main.from + insert.length),
    userEvent: 'input',
  };
}

/** `[selection]()` with the caret between the parentheses, ready for the address. */
export function wrapMarkdownLink(state: EditorState): TransactionSpec {
  const main = state.selection.main;
  const label = state.sliceDoc(main.from, main.to);
  return {
    changes: { from: main.from, to: main.to, insert: `[${label}]()` },
    selection: EditorSelection.cursor(main.from + label.length + 3),
    userEvent: 'input',
  };
}

/** `[[selection]]` with the caret after the selected text, before the closing brackets. */
export function wrapWikiLink(state: EditorState): TransactionSpec {
  const main = state.selection.main;
  const inner = state.sliceDoc(main.from, main.to);
  return {
    changes: { from: main.from, to: main.to, insert: `[[${inner}]]` },
    selection: EditorSelection.cursor(main.from + 2 + inner.length),
    userEvent: 'input',
  };
}
