// Menus of the interface: a list with menu roles that closes on a press outside it, on any scroll
// and on Escape, and is walked with the arrow keys; closed, it gives the focus back to the control
// that opened it. Every menu and its opening button come from here.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useFocusReturn } from './focusReturn';
import { takesKeys } from './takesKeys';

export interface MenuProps {
  label: string;
  onClose(): void;
  children: ReactNode;
  className?: string;
  /** A fixed place on screen (context menus); otherwise the menu sits where the layout puts it. */
  position?: { left: number; top: number };
  /** Presses on this element do not count as outside (the button that toggles the menu). */
  anchor?: React.RefObject<HTMLElement | null>;
  /** Any key but the ones that choose the focused item closes it (menus opened by a pointer only). */
  closeOnAnyKey?: boolean;
}

/** Keys that choose the focused item, and bare modifiers, which are no key press of their own. */
const KEEPS_OPEN = new Set(['Enter', ' ', 'Shift', 'Control', 'Alt', 'Meta', 'AltGraph']);

const ITEM = '[role^="menuitem"]:not([disabled]):not([aria-disabled="true"])';

export function Menu({ label, onClose, children, className, position, anchor, closeOnAnyKey = false }: MenuProps) {
  const list = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useFocusReturn(list, anchor);

  useEffect(() => {
    const inside = (target: EventTarget | null) =>
      target instanceof Node && (list.current?.contains(target) || anchor?.current?.contains(target));
    const onPress = (event: PointerEvent) => {
      if (!inside(event.target)) close.current();
    };
    const onScroll = (event: Event) => {
      if (!(event.target instanceof Node && list.current?.contains(event.target))) close.current();
    };
    const onKey = (event: KeyboardEvent) => {
      const closing = event.key === 'Escape' || (closeOnAnyKey && !KEEPS_OPEN.has(event.key));
      if (!closing || event.defaultPrevented || !takesKeys(list.current)) return;
      // The key is spent here, so a dialog or focus mode beneath does not also react to it.
      event.preventDefault();
      close.current();
    };
    document.addEventListener('pointerdown', onPress, true);
    document.addEventListener('scroll', onScroll, true);
    document.addEventListener('keydown', onKey, true);
    // Without scrolling: a scroll caused by the menu's own opening would close it at once.
    const first = list.current?.querySelector<HTMLElement>(`${ITEM}[aria-checked="true"]`) ?? list.current?.querySelector<HTMLElement>(ITEM);
    first?.focus({ preventScroll: true });
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      document.removeEventListener('scroll', onScroll, true);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [anchor, closeOnAnyKey]);

  const onKeyDown = (event: React.KeyboardEvent) => {
    const items = [...(list.current?.querySelectorAll<HTMLElement>(ITEM) ?? [])];
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLElement);
    const go = (index: number) => {
      event.preventDefault();
      items[(index + items.length) % items.length]?.focus();
    };
    if (event.key === 'ArrowDown') go(at + 1);
    else if (event.key === 'ArrowUp') go(at < 0 ? items.length - 1 : at - 1);
    else if (event.key === 'Home') go(0);
    else if (event.key === 'End') go(items.length - 1);
    else if (event.key === 'Tab') close.current();
  };

  return (
    <div
      ref={list}
      role="menu"
      aria-label={label}
      className={className ? `menu ${className}` : 'menu'}
      style={position ? { position: 'fixed', left: position.left, top: position.top } : undefined}
      onKeyDown={onKeyDown}
    >
      {children}
    </div>
  );
}

export interface MenuItemProps {
  onSelect(): void;
  children: ReactNode;
  /** `menuitemradio` and `menuitemcheckbox` carry `checked`. */
  role?: 'menuitem' | 'menuitemradio' | 'menuitemcheckbox';
  checked?: boolean;
  danger?: boolean;
  disabled?: boolean;
  title?: string;
}

export function MenuItem({ onSelect, children, role = 'menuitem', checked, danger, disabled, title }: MenuItemProps) {
  return (
    <button
      type="button"
      role={role}
      aria-checked={role === 'menuitem' ? undefined : checked === true}
      className={danger ? 'menu-item danger' : 'menu-item'}
      disabled={disabled}
      title={title}
      tabIndex={-1}
      onClick={onSelect}
    >
      {children}
    </button>
  );
}

export interface MenuButtonProps {
  /** The button's accessible name. */
  label: string;
  title?: string;
  className?: string;
  /** What the button shows (an icon or a sign). */
  face: ReactNode;
  /** The menu's own accessible name; the button's by default. */
  menuLabel?: string;
  menuClassName?: string;
  /** The menu's items; given a function that closes the menu. */
  children: (close: () => void) => ReactNode;
}

/**
 * A button that opens its menu on the primary button's press rather than on release, so a press,
 * slide and release can pick an item; a keyboard-made click (detail 0) still toggles it.
 */
export function MenuButton({ label, title, className, face, menuLabel, menuClassName, children }: MenuButtonProps) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const close = () => setOpen(false);
  return (
    <span className="menu-anchor">
      <button
        ref={button}
        type="button"
        className={className}
        aria-label={label}
        title={title ?? label}
        aria-haspopup="menu"
        aria-expanded={open}
        onPointerDown={(event) => {
          if (event.button === 0) setOpen((was) => !was);
        }}
        onClick={(event) => {
          if (event.detail === 0) setOpen((was) => !was);
        }}
      >
        {face}
      </button>
      {open && (
        <Menu label={menuLabel ?? label} onClose={() => setOpen(false)} anchor={button} className={menuClassName}>
          {children(close)}
        </Menu>
      )}
    </span>
  );
}
