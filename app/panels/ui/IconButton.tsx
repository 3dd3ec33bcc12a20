// A button that shows only an icon or a sign: its accessible name is required, and is its tooltip
// unless another title is given.
import type { ReactNode } from 'react';

export interface IconButtonProps {
  label: string;
  title?: string;
  onClick(): void;
  pressed?: boolean;
  disabled?: boolean;
  testId?: string;
  children: ReactNode;
}

export function IconButton({ label, title, onClick, pressed, disabled, testId, children }: IconButtonProps) {
  return (
    <button
      type="button"
      className="icon-button"
      title={title ?? label}
      aria-label={label}
      aria-pressed={pressed}
      disabled={disabled}
      data-testid={testId}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
