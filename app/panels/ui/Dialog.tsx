// The program's own dialog: every dialog of the interface is drawn through this one component, so
// they all close the same way (Escape, their own buttons, a backdrop click that both began and
// ended on the backdrop), keep the keyboard inside while open and give the focus back to the
// control that opened them.
import { useEffect, useRef, type ReactNode } from 'react';
import { useFocusReturn } from './focusReturn';
import { takesKeys } from './takesKeys';

export interface DialogProps {
  /** What screen readers announce for the dialog. */
  label: string;
  onClose(): void;
  children: ReactNode;
  className?: string;
  /**
   * The element that takes the focus when the dialog opens; otherwise its first focusable element.
   * "dialog": the dialog itself, so no field brings up an on-screen keyboard.
   */
  initialFocus?: React.RefObject<HTMLElement | null> | 'dialog';
}

// Only the dialog on top answers Escape: a dialog opened from another closes alone.
const openDialogs: symbol[] = [];

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function Dialog({ label, onClose, children, className, initialFocus }: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  const pressedOnBackdrop = useRef(false);
  const close = useRef(onClose);
  close.current = onClose;
  useFocusReturn(panel);

  useEffect(() => {
    const id = Symbol('dialog');
    openDialogs.push(id);
    const target = initialFocus === 'dialog' ? panel.current : (initialFocus?.current ?? panel.current?.querySelector<HTMLElement>(FOCUSABLE) ?? panel.current);
    target?.focus();
    // Escape with the focus inside is handled on the panel; this covers the focus left outside.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || openDialogs[openDialogs.length - 1] !== id || !takesKeys(panel.current)) return;
      if (event.target instanceof Node && panel.current?.contains(event.target)) return;
      event.preventDefault();
      close.current();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      openDialogs.splice(openDialogs.indexOf(id), 1);
    };
    // The focus is placed once, when the dialog opens.
  }, []);

  // Escape closes it unless something inside (a menu, a field) already used the key; this runs
  // before the document's own listeners, so focus mode beneath does not also react. Tab and
  // Shift+Tab go round inside the dialog.
  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === 'Escape') {
      if (!event.nativeEvent.defaultPrevented) {
        event.preventDefault();
        onClose();
      }
      return;
    }
    if (event.key !== 'Tab' || !panel.current) return;
    const items = [...panel.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
    if (items.length === 0) return;
    const first = items[0]!;
    const last = items[items.length - 1]!;
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      className="dialog-backdrop"
      role="presentation"
      // A drag that starts inside the dialog and ends on the backdrop (selecting text) must not close it.
      onPointerDown={(event) => {
        pressedOnBackdrop.current = event.target === event.currentTarget;
      }}
      onClick={(event) => {
        const both = pressedOnBackdrop.current && event.target === event.currentTarget;
        pressedOnBackdrop.current = false;
        if (both) onClose();
      }}
    >
      <div
        ref={panel}
        className={className ? `dialog ${className}` : 'dialog'}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        {children}
      </div>
    </div>
  );
}
