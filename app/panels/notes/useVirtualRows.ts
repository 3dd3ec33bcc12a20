// Rows of one fixed height drawn only where the scroll box shows them, so a list of ten thousand
// notes costs what a screenful costs.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';

const OVERSCAN = 6;

export interface VirtualWindow {
  first: number;
  last: number;
  total: number;
}

/** The rows to draw for a scroll position, with a few extra on each side. Pure. */
export function virtualWindow(count: number, rowHeight: number, scrollTop: number, viewHeight: number): VirtualWindow {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN);
  const last = Math.min(count, Math.ceil((scrollTop + viewHeight) / rowHeight) + OVERSCAN);
  return { first, last: Math.max(first, last), total: count * rowHeight };
}

export function useVirtualRows(box: RefObject<HTMLElement | null>, count: number, rowHeight: number): VirtualWindow {
  const view = useScrollView(box);
  return virtualWindow(count, rowHeight, view.top, view.height);
}

/** The scroll box's scroll position and height, read at most once a frame. */
export function useScrollView(box: RefObject<HTMLElement | null>): { top: number; height: number } {
  const [view, setView] = useState({ top: 0, height: 800 });
  const frame = useRef(0);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const read = () => {
      frame.current = 0;
      setView((was) =>
        was.top === element.scrollTop && was.height === element.clientHeight ? was : { top: element.scrollTop, height: element.clientHeight },
      );
    };
    // One read per frame however many scroll events arrive.
    const onScroll = () => {
      if (frame.current === 0) frame.current = requestAnimationFrame(read);
    };
    read();
    element.addEventListener('scroll', onScroll, { passive: true });
    const resize = new ResizeObserver(read);
    resize.observe(element);
    return () => {
      element.removeEventListener('scroll', onScroll);
      resize.disconnect();
      if (frame.current !== 0) cancelAnimationFrame(frame.current);
    };
  }, [box]);
  return view;
}
