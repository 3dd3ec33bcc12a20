// Where the keyboard focus goes when a menu or dialog closes: back to the control that opened it,
// so a keyboard user goes on from where they were instead of from the top of the page. Menus and
// dialogs of the kit call this; nothing else needs to.
import { useLayoutEffect, type RefObject } from 'react';

interface OpenPopup {
  container: RefObject<HTMLElement | null>;
  /** Where the focus goes back to, first choice first: an opener removed meanwhile is skipped. */
  returnTo: HTMLElement[];
}

const openPopups: OpenPopup[] = [];

function focusedElement(): HTMLElement | null {
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}

/**
 * Remembers the opener when the popup appears (`opener` when given, such as the button that
 * toggles a menu, else what had the focus) and gives the focus back to it when the popup goes,
 * unless the focus has already moved on elsewhere (a press on another control, an action that
 * focused a field). Layout effects, so that the focus is read before the popup moves it and put
 * back while the popup's elements are still in the page.
 */
export function useFocusReturn(container: RefObject<HTMLElement | null>, opener?: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const active = opener?.current ?? focusedElement();
    // Opened from inside another popup (an item of a menu that closes as this opens): should the
    // item be gone by then, the focus goes where that popup's own would have gone.
    const host = active ? openPopups.find((popup) => popup.container.current?.contains(active)) : undefined;
    const entry: OpenPopup = { container, returnTo: [...(active ? [active] : []), ...(host?.returnTo ?? [])] };
    openPopups.push(entry);
    return () => {
      openPopups.splice(openPopups.indexOf(entry), 1);
      const now = focusedElement();
      if (now && !container.current?.contains(now)) return;
      entry.returnTo.find((element) => element.isConnected)?.focus({ preventScroll: true });
    };
    // The opener is the one at the moment of opening.
  }, []);
}
