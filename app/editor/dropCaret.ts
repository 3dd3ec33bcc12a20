// While a note is dragged over the editor, the caret follows the pointer without taking the focus,
// showing where the link will land. The platform draws no caret in an editor without the focus, so
// the spot is drawn too until the drag leaves.
import { EditorSelection, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, WidgetType } from '@codemirror/view';

const setDropCaret = StateEffect.define<number | null>();

class DropCaretWidget extends WidgetType {
  override eq(): boolean {
    return true;
  }
  toDOM(): HTMLElement {
    const mark = document.createElement('span');
    mark.className = 'cm-drop-caret';
    mark.setAttribute('aria-hidden', 'true');
    return mark;
  }
}

export const dropCaret = StateField.define<number | null>({
  create: () => null,
  update(pos, transaction) {
    for (const effect of transaction.effects) if (effect.is(setDropCaret)) return effect.value;
    return pos === null ? null : transaction.changes.mapPos(pos);
  },
  provide: (field) =>
    EditorView.decorations.from(field, (pos) => (pos === null ? Decoration.none : Decoration.set([Decoration.widget({ widget: new DropCaretWidget(), side: 1 }).range(pos)]))),
});

/** Puts the caret at the text under a client point (the end of the text when there is none). */
export function followDragPoint(view: EditorView, point: { x: number; y: number }): void {
  const pos = view.posAtCoords(point) ?? view.state.doc.length;
  if (view.state.field(dropCaret, false) === pos) return;
  view.dispatch({ selection: EditorSelection.cursor(pos), effects: setDropCaret.of(pos) });
}

export function endDragFollow(view: EditorView): void {
  if (view.state.field(dropCaret, false) != null) view.dispatch({ effects: setDropCaret.of(null) });
}
