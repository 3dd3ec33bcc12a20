// The editor benchmark's measurements inside the page: keystroke to painted frame, and the bare
// editor the figures are compared with (CodeMirror with no extensions of ours).
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

export interface EditorBenchHook {
  /** Starts recording, for every key pressed from now on, the time until the frame after it. */
  recordKeystrokes(): void;
  /** The recorded times in ms, and recording stopped. */
  keystrokeTimes(): Promise<number[]>;
  /** Clicks the element and resolves with the ms until a frame shows editor lines in the pane. */
  openTime(selector: string, expectedLength: number): Promise<number>;
  /** Mounts a bare editor over the page with the text, caret at `caret`; the ms until its first frame. */
  mountBare(text: string, caret: number): Promise<number>;
  unmountBare(): void;
}

/** After the next frame has been painted: a frame callback, then a task after it. */
function afterPaint(): Promise<number> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0)));
}

let samples: Promise<number>[] = [];
let recording: ((event: KeyboardEvent) => void) | null = null;
let bare: EditorView | null = null;

export const editorBench: EditorBenchHook = {
  recordKeystrokes() {
    samples = [];
    recording = (event) => {
      const start = event.timeStamp;
      samples.push(afterPaint().then((end) => end - start));
    };
    document.addEventListener('keydown', recording, true);
  },
  async keystrokeTimes() {
    if (recording) document.removeEventListener('keydown', recording, true);
    recording = null;
    return Promise.all(samples);
  },
  async openTime(selector, expectedLength) {
    const start = performance.now();
    document.querySelector<HTMLElement>(selector)!.click();
    for (;;) {
      const end = await afterPaint();
      const element = document.querySelector<HTMLElement>('.note-editor .cm-editor');
      const view = element ? EditorView.findFromDOM(element) : null;
      if (view && view.state.doc.length === expectedLength && element!.querySelector('.cm-line')) return end - start;
      if (end - start > 30_000) throw new Error('the note did not open');
    }
  },
  async mountBare(text, caret) {
    const start = performance.now();
    const parent = document.createElement('div');
    parent.style.cssText = 'position:fixed;inset:0;z-index:1000;background:white;overflow:auto';
    document.body.append(parent);
    bare = new EditorView({ parent, state: EditorState.create({ doc: text, selection: { anchor: caret } }) });
    bare.focus();
    return (await afterPaint()) - start;
  },
  unmountBare() {
    const parent = bare?.dom.parentElement;
    bare?.destroy();
    parent?.remove();
    bare = null;
  },
};
