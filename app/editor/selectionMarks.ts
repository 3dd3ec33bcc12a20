// The platform's selection draws nothing on an empty line; selected empty lines get a mark of their own.
import type { EditorState, Range } from '@codemirror/state';
import { Decoration, ViewPlugin, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';

const mark = Decoration.line({ class: 'cm-selected-empty-line' });

/** Empty lines from the line of each range's start to the line of its last selected character. */
export function selectedEmptyLines(state: EditorState): number[] {
  const lines = new Set<number>();
  for (const range of state.selection.ranges) {
    if (range.empty) continue;
    const first = state.doc.lineAt(range.from).number;
    const last = state.doc.lineAt(range.to - 1).number;
    for (let n = first; n <= last; n++) if (state.doc.line(n).length === 0) lines.add(n);
  }
  return [...lines].sort((a, b) => a - b);
}

function marks(state: EditorState): DecorationSet {
  const ranges: Range<Decoration>[] = selectedEmptyLines(state).map((n) => mark.range(state.doc.line(n).from));
  return Decoration.set(ranges);
}

export const selectionExtensions = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = marks(view.state);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.selectionSet) this.decorations = marks(update.state);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);
