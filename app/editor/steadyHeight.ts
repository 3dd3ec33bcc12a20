// On WebKit engines, while a long note scrolls and the editor swaps the drawn lines, the content is
// briefly shorter than the note and the engine pulls the scroll position up. Keeping the content's
// minimum height at the editor's own computed height prevents the jump.
import { ViewPlugin, type EditorView, type ViewUpdate } from '@codemirror/view';

/** The engines that jump: WebKit itself, not the browsers built from it. */
export function isPlainWebKit(userAgent: string): boolean {
  return userAgent.includes('AppleWebKit') && !/Chrome|Chromium|CriOS|Edg|Android/.test(userAgent);
}

class SteadyHeight {
  written = '';
  constructor(readonly view: EditorView) {
    this.apply();
  }
  update(update: ViewUpdate) {
    if (update.heightChanged || update.geometryChanged || update.docChanged || update.viewportChanged) this.apply();
  }
  apply() {
    const value = `max(100%, ${Math.floor(this.view.contentHeight)}px)`;
    if (value === this.written) return;
    this.written = value;
    this.view.contentDOM.style.minHeight = value;
  }
  destroy() {
    this.view.contentDOM.style.removeProperty('min-height');
  }
}

const plugin = ViewPlugin.fromClass(SteadyHeight);

export function steadyHeight(userAgent = typeof navigator === 'undefined' ? '' : navigator.userAgent) {
  return isPlainWebKit(userAgent) ? plugin : [];
}
