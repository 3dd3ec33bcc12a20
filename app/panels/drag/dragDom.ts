// The drag engine's lookups in the page: what lies under a point, found afresh at every move,
// because lists rebuild during a drag and rectangles measured earlier go stale.
import { positionAt, SEAM_PROBE_PX, type DropTarget, type ScrollBox } from './dragRules';

export interface CardHit {
  id: string;
  /** 0 at the item's top edge, 1 at its bottom. */
  ratio: number;
  element: HTMLElement;
}

function elementAt(x: number, y: number): Element | null {
  return typeof document.elementFromPoint === 'function' ? document.elementFromPoint(x, y) : null;
}

/** The item carrying `attribute` under the point, and where the point lies on it. */
export function cardUnderPointer(attribute: string, x: number, y: number): CardHit | null {
  const element = elementAt(x, y)?.closest<HTMLElement>(`[${attribute}]`);
  if (!element) return null;
  const id = element.getAttribute(attribute);
  if (id === null) return null;
  const box = element.getBoundingClientRect();
  const ratio = box.height > 0 ? Math.min(1, Math.max(0, (y - box.top) / box.height)) : 0.5;
  return { id, ratio, element };
}

/**
 * The item target at a point: the item there, else the one a few px above (past its end), else the
 * one a few px below (before its start), so the seam between two cards still means a place. The
 * dragged item is never a target.
 */
export function itemTargetAt(attribute: string, x: number, y: number, draggedId: string, insideAllowed: boolean): DropTarget | null {
  let hit = cardUnderPointer(attribute, x, y);
  if (!hit) {
    const above = cardUnderPointer(attribute, x, y - SEAM_PROBE_PX);
    const below = above ? null : cardUnderPointer(attribute, x, y + SEAM_PROBE_PX);
    hit = above ? { ...above, ratio: 1 } : below ? { ...below, ratio: 0 } : null;
  }
  if (!hit || hit.id === draggedId) return null;
  return { id: hit.id, position: positionAt(hit.ratio, insideAllowed) };
}

export interface ZoneHit {
  element: HTMLElement;
  attribute: string;
  value: string;
}

/**
 * The nearest element at the point carrying any of the zone attributes; its value is that of the
 * first attribute, in the order given, that it carries. Over the dragged item itself: none.
 */
export function zoneAt(attributes: readonly string[], x: number, y: number, itemAttribute: string, draggedId: string): ZoneHit | null {
  if (attributes.length === 0) return null;
  const under = elementAt(x, y);
  if (!under) return null;
  const own = under.closest(`[${itemAttribute}]`);
  if (own && own.getAttribute(itemAttribute) === draggedId) return null;
  const element = under.closest<HTMLElement>(attributes.map((a) => `[${a}]`).join(','));
  if (!element) return null;
  for (const attribute of attributes) {
    const value = element.getAttribute(attribute);
    if (value !== null) return { element, attribute, value };
  }
  return null;
}

/** The nearest ancestor of the element at the point that really scrolls vertically. */
export function scrollerAt(x: number, y: number): HTMLElement | null {
  return scrollingAncestor(elementAt(x, y) as HTMLElement | null);
}

/** The element itself or its nearest ancestor that really scrolls vertically. */
export function scrollingAncestor(element: HTMLElement | null): HTMLElement | null {
  for (let node = element; node; node = node.parentElement) {
    if (node.scrollHeight - node.clientHeight <= 1) continue;
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

/** The scroller's place on screen and its scroll extent, read in one go. */
export function measureScroller(scroller: HTMLElement): ScrollBox {
  const box = scroller.getBoundingClientRect();
  return { top: box.top, height: scroller.clientHeight, scrollTop: scroller.scrollTop, scrollHeight: scroller.scrollHeight };
}
