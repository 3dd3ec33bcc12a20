// A button that shows only an icon or a sign: its accessible name is required, and is its tooltip
// unless another title is given.
import type { MouseEvent, ReactNode } from 'react';

export interface IconButtonProps {
  label: string;
  title?: string;
  /** Classes beside "icon-button", such as "danger". */
  className?: string;
  onClick(event: MouseEvent<HTMLButtonElement>): void;
  pressed?: boolean;
  disabled?: boolean;
  testId?: string;
  children: ReactNode;
}

export function IconButton({ label, title, className, onClick, pressed, disabled, testId, children }: IconButtonProps) {
  return (
    <button
      type="button"
      className={className ? `icon-button ${className}` : 'icon-button'}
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
