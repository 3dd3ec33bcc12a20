// Menus that follow a held pointer: press a menu's button, slide onto an item and let go to choose
// it, as with native menus. Every element with the menu role takes part, so menus need no wiring.

/** A release nearer than this to the press is an ordinary click, which leaves the menu open. */
const SLIDE_PX = 10;
/** The browser's own click after a slide's choice is swallowed once, or until this has passed. */
const SWALLOW_MS = 500;
const MENU = '[role="menu"]';
const ITEM = '[role="menuitem"],[role="menuitemradio"],[role="menuitemcheckbox"]';

interface Press {
  x: number;
  y: number;
  /** Menus already open when the press began: sliding chooses only in menus this press opened. */
  before: Set<Element>;
}

function disabled(item: Element): boolean {
  return item.hasAttribute('disabled') || item.getAttribute('aria-disabled') === 'true';
}

/** Installs the sliding behaviour on the document; returns what takes it off again. */
export function installMenuSlide(doc: Document = document): () => void {
  let press: Press | null = null;
  let hot: Element | null = null;
  let swallowUntil = 0;

  const setHot = (item: Element | null) => {
    if (hot === item) return;
    hot?.classList.remove('hot');
    hot = item;
    hot?.classList.add('hot');
  };

  const itemAt = (current: Press, x: number, y: number): HTMLElement | null => {
    const item = doc.elementFromPoint(x, y)?.closest<HTMLElement>(ITEM);
    if (!item || disabled(item)) return null;
    const menu = item.closest(MENU);
    return menu && !current.before.has(menu) ? item : null;
  };

  const freshMenuOpen = (current: Press) => [...doc.querySelectorAll(MENU)].some((menu) => !current.before.has(menu));

  const onDown = (event: PointerEvent) => {
    if (!event.isPrimary || event.button !== 0) return;
    press = { x: event.clientX, y: event.clientY, before: new Set(doc.querySelectorAll(MENU)) };
    setHot(null);
  };

  const onMove = (event: PointerEvent) => {
    if (!press || !event.isPrimary) return;
    setHot(itemAt(press, event.clientX, event.clientY));
  };

  const onUp = (event: PointerEvent) => {
    if (!press || !event.isPrimary) return;
    const current = press;
    press = null;
    setHot(null);
    const item = itemAt(current, event.clientX, event.clientY);
    if (!item || Math.hypot(event.clientX - current.x, event.clientY - current.y) <= SLIDE_PX) return;
    swallowUntil = event.timeStamp + SWALLOW_MS;
    item.click();
  };

  const onCancel = () => {
    press = null;
    setHot(null);
  };

  const onClick = (event: MouseEvent) => {
    // The item's own synthetic click is untrusted and passes; the one the release makes is not.
    if (!event.isTrusted || event.timeStamp > swallowUntil) return;
    swallowUntil = 0;
    event.preventDefault();
    event.stopPropagation();
  };

  const onTouchMove = (event: TouchEvent) => {
    // A menu that just opened under the finger must not scroll the page away from it.
    if (press && freshMenuOpen(press)) event.preventDefault();
  };

  const listeners: [string, EventListener, AddEventListenerOptions][] = [
    ['pointerdown', onDown as EventListener, { capture: true }],
    ['pointermove', onMove as EventListener, { capture: true }],
    ['pointerup', onUp as EventListener, { capture: true }],
    ['pointercancel', onCancel, { capture: true }],
    ['click', onClick as EventListener, { capture: true }],
    ['touchmove', onTouchMove as EventListener, { capture: true, passive: false }],
  ];
  for (const [type, listener, options] of listeners) doc.addEventListener(type, listener, options);
  return () => {
    for (const [type, listener, options] of listeners) doc.removeEventListener(type, listener, options);
    setHot(null);
  };
}
