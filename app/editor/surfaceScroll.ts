// Switching between the editor and the reading view keeps the relative scroll position: the share
// scrolled before the switch is applied to the new surface once it exists and can scroll.
import { scrollingAncestor } from '../panels/drag/dragDom';

/** How long the new surface may take to appear and fill: on a busy machine that is many frames. */
const KEEP_FOR_MS = 5_000;
const SURFACE = '.note-pane .cm-scroller, .note-pane [data-testid="note-reading"]';

/** The scrolled share of a box: 0 at the top, 1 at the bottom, 0 when it cannot scroll. */
export function scrollRatio(box: { scrollTop: number; scrollHeight: number; clientHeight: number }): number {
  const range = box.scrollHeight - box.clientHeight;
  return range > 0 ? Math.min(1, Math.max(0, box.scrollTop / range)) : 0;
}

function openNoteId(): string | null {
  return document.querySelector('.note-pane')?.getAttribute('data-note-id') ?? null;
}

function surfaceScroller(): HTMLElement | null {
  return scrollingAncestor(document.querySelector<HTMLElement>(SURFACE));
}

/** Call just before the surface is switched: the next surface of the same note takes the same share. */
export function keepScrollAcrossSwitch(): void {
  const before = document.querySelector<HTMLElement>(SURFACE);
  if (!before) return;
  const note = openNoteId();
  const scroller = surfaceScroller();
  const ratio = scroller ? scrollRatio(scroller) : 0;
  const started = performance.now();
  const step = () => {
    // Another note opened meanwhile: nothing to keep.
    if (openNoteId() !== note) return;
    const surface = before.isConnected ? null : document.querySelector<HTMLElement>(SURFACE);
    const target = surface ? scrollingAncestor(surface) : null;
    if (surface && (ratio === 0 || target)) {
      if (target) target.scrollTop = ratio * (target.scrollHeight - target.clientHeight);
      return;
    }
    if (performance.now() - started < KEEP_FOR_MS) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}
