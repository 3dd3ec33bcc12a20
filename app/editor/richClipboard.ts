// Text pasted from a rich source (a page, a word processor) carries stray no-break spaces, blank
// lines of spaces and runs of empty lines. Its plain form is cleaned; a plain-text paste is never altered.
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

export function normalizeRichClipboardText(text: string): string {
  return text
    .replace(/\r\n?/g, '\n')
    .replace(/[\u00a0\u200b\ufeff]+(?=\n|$)/g, '')
    .replace(/^[ \t]+$/gm, '')
    .replace(/\n{3,}/g, '\n\n');
}

export const richClipboardExtension = EditorView.domEventHandlers({
  paste(event, view) {
    const data = event.clipboardData;
    if (!data || !data.types.includes('text/html')) return false;
    const plain = data.getData('text/plain');
    const clean = normalizeRichClipboardText(plain);
    if (clean === plain) return false;
    event.preventDefault();
    view.dispatch(
      view.state.changeByRange((range) => ({
        changes: { from: range.from, to: range.to, insert: clean },
        range: EditorSelection.cursor(range.from + clean.length),
      })),
      { userEvent: 'input.paste', scrollIntoView: true },
    );
    return true;
  },
});
