// The drag engine's rules as plain functions of numbers: when a press becomes a drag, where on an
// item a point lands, and how fast a list scrolls near its edge. The hook in useTreeDrag applies
// them to pointer events; everything that can be decided without the DOM is decided here.

export type DropPosition = 'before' | 'inside' | 'after';

export interface DropTarget {
  id: string;
  position: DropPosition;
}

/** Mouse and pen: the straight-line travel that turns a press into a drag. */
export const MOUSE_DRAG_DISTANCE = 5;
/** Touch: the hold that turns a press into a drag. */
export const TOUCH_HOLD_MS = 260;
/** Touch: a finger that travels this far before the hold ends is scrolling, not dragging. */
export const TOUCH_SCROLL_DISTANCE = 16;
/** A release after a drop must not also open the item it landed on. */
export const CLICK_SUPPRESS_MS = 250;
/** Between two cards: how far above and below the point an item is looked for. */
export const SEAM_PROBE_PX = 4;
/** With `inside` allowed: the upper and lower bands of an item that mean before and after. */
export const INSIDE_LOWER = 0.28;
export const INSIDE_UPPER = 0.72;
/** Auto-scroll: the widest edge band and the fastest speed, in px per frame. */
export const AUTO_SCROLL_BAND = 56;
export const AUTO_SCROLL_MAX_SPEED = 16;

export type PointerKind = 'mouse' | 'pen' | 'touch';

export function pointerKind(pointerType: string): PointerKind {
  return pointerType === 'touch' ? 'touch' : pointerType === 'pen' ? 'pen' : 'mouse';
}

export function distance(ax: number, ay: number, bx: number, by: number): number {
  return Math.hypot(bx - ax, by - ay);
}

/** What a move of a pressed (not yet dragging) pointer does. */
export type PressMove = 'wait' | 'start' | 'give-up';

export function pressMove(kind: PointerKind, travelled: number): PressMove {
  if (kind === 'touch') return travelled >= TOUCH_SCROLL_DISTANCE ? 'give-up' : 'wait';
  return travelled >= MOUSE_DRAG_DISTANCE ? 'start' : 'wait';
}

/** True for touch; for mouse and pen, whether the primary button is still down. */
export function pointerStillPressed(pointerType: string, buttons: number): boolean {
  return pointerKind(pointerType) === 'touch' || (buttons & 1) === 1;
}

/** `before` on the upper half of an item, `after` on the lower. */
export function sideOf(ratio: number): 'before' | 'after' {
  return ratio < 0.5 ? 'before' : 'after';
}

/** Where a point at `ratio` (0 top edge, 1 bottom edge) drops on an item. */
export function positionAt(ratio: number, insideAllowed: boolean): DropPosition {
  if (!insideAllowed) return sideOf(ratio);
  if (ratio < INSIDE_LOWER) return 'before';
  if (ratio > INSIDE_UPPER) return 'after';
  return 'inside';
}

/** The class that draws the insertion mark on the item that is the current target, none elsewhere. */
export function dropClass(target: DropTarget | null, id: string): string {
  return target !== null && target.id === id ? `drop-${target.position}` : '';
}

export interface ScrollBox {
  /** The box's top and height on screen. */
  top: number;
  height: number;
  scrollTop: number;
  scrollHeight: number;
}

/**
 * Auto-scroll speed in px per frame for a point at `y`: negative near the top while not at the top,
 * positive near the bottom while not within 1 px of the bottom, faster the closer to the edge.
 */
export function autoScrollSpeed(box: ScrollBox, y: number): number {
  const band = Math.min(AUTO_SCROLL_BAND, box.height / 3);
  if (band <= 0) return 0;
  const speed = (gap: number) => Math.ceil(((band - Math.max(gap, 0)) / band) * AUTO_SCROLL_MAX_SPEED);
  const fromTop = y - box.top;
  const fromBottom = box.top + box.height - y;
  if (fromTop < band && box.scrollTop > 0) return -speed(fromTop);
  if (fromBottom < band && box.scrollTop + box.height < box.scrollHeight - 1) return speed(fromBottom);
  return 0;
}

/** Where one auto-scroll step of `speed` px leaves the box's scroll position, within its range. */
export function scrolledBy(box: ScrollBox, speed: number): number {
  return Math.max(0, Math.min(box.scrollTop + speed, box.scrollHeight - box.height));
}

/** A calendar day's zone value: four digits, dash, two digits, dash, two digits. */
export function isCalendarDateZone(value: string): boolean {
  return /^\d{4}-\d{2}-\d{2}$/.test(value);
}
