// Typewriter scrolling: the caret line stays in the middle of the editor. The scroll happens on the
// next animation frame, at most once per frame, never from inside the update that asked for it.
import { Compartment, type Extension } from '@codemirror/state';
import { EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

export const typewriterCompartment = new Compartment();

const centring = ViewPlugin.fromClass(
  class {
    frame = 0;
    constructor(readonly view: EditorView) {}
    update(update: ViewUpdate) {
      if (!update.docChanged && !update.selectionSet) return;
      if (this.frame) return;
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        this.view.dispatch({ effects: EditorView.scrollIntoView(this.view.state.selection.main.head, { y: 'center' }) });
      });
    }
    destroy() {
      if (this.frame) cancelAnimationFrame(this.frame);
    }
  },
);

export function typewriterExtension(on: boolean): Extension {
  if (!on) return [];
  return [
    EditorView.editorAttributes.of({ class: 'cm-typewriter' }),
    EditorView.theme({ '.cm-scroller': { paddingTop: '45vh', paddingBottom: '50vh' } }),
    centring,
  ];
}
