// Task markers drawn as checkboxes on the visible lines, in both editor modes; a click ticks or
// unticks the box by changing the one character inside it.
import { syntaxTree } from '@codemirror/language';
import type { EditorState, Range, TransactionSpec } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import { tr } from '../i18n';

const MARKER = /^([ \t]*)([-*+][ \t]+\[([ xX])\])(?=[ \t]|$)/;

export interface TaskMarker {
  /** The marker's range: from the end of the indentation to the closing bracket. */
  from: number;
  to: number;
  /** The position of the character inside the box. */
  box: number;
  checked: boolean;
}

function inCode(state: EditorState, pos: number): boolean {
  for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, 1); node; node = node.parent) {
    if (node.name === 'FencedCode' || node.name === 'InlineCode' || node.name === 'CodeBlock') return true;
  }
  return false;
}

/** Task markers on the lines between two positions, outside code. */
export function taskMarkers(state: EditorState, from = 0, to = state.doc.length): TaskMarker[] {
  const markers: TaskMarker[] = [];
  for (let pos = from; pos <= to; ) {
    const line = state.doc.lineAt(pos);
    const match = MARKER.exec(line.text);
    if (match) {
      const start = line.from + match[1]!.length;
      if (!inCode(state, start)) {
        const end = start + match[2]!.length;
        markers.push({ from: start, to: end, box: end - 2, checked: match[3] !== ' ' });
      }
    }
    pos = line.to + 1;
  }
  return markers;
}

/** Ticks an empty box with "x", unticks a ticked one (either case) with a space. */
export function toggleTaskBox(state: EditorState, box: number): TransactionSpec | null {
  const char = state.sliceDoc(box, box + 1);
  if (!/^[ xX]$/.test(char)) return null;
  return { changes: { from: box, to: box + 1, insert: char === ' ' ? 'x' : ' ' }, userEvent: 'input' };
}

class CheckboxWidget extends WidgetType {
  constructor(readonly checked: boolean) {
    super();
  }
  override eq(other: CheckboxWidget): boolean {
    return other.checked === this.checked;
  }
  toDOM(view: EditorView): HTMLElement {
    const input = document.createElement('input');
    input.type = 'checkbox';
    input.className = 'cm-task-checkbox';
    input.checked = this.checked;
    input.setAttribute('aria-label', tr(this.checked ? 'mark-as-not-done' : 'mark-as-done-2'));
    // The press stays with the box: the caret does not move.
    input.addEventListener('mousedown', (event) => event.preventDefault());
    input.addEventListener('click', (event) => {
      event.preventDefault();
      const at = view.posAtDOM(input);
      const marker = taskMarkers(view.state, at, at).find((found) => found.from === at);
      const change = marker ? toggleTaskBox(view.state, marker.box) : null;
      if (change) view.dispatch(change);
      view.focus();
    });
    return input;
  }
  override ignoreEvent(): boolean {
    return true;
  }
}

function checkboxes(view: EditorView): DecorationSet {
  const ranges: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges) {
    for (const marker of taskMarkers(view.state, from, to)) {
      ranges.push(Decoration.replace({ widget: new CheckboxWidget(marker.checked) }).range(marker.from, marker.to));
    }
  }
  return Decoration.set(ranges);
}

export const taskCheckboxExtensions = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = checkboxes(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged || syntaxTree(update.startState) !== syntaxTree(update.state)) {
        this.decorations = checkboxes(update.view);
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);
