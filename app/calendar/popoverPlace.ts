// Where the date picker's pop-over goes: its right edge on the button's right edge, kept inside the
// window, below the button when it fits there (above when asked and it fits above).

export const WINDOW_MARGIN = 8;
export const BUTTON_GAP = 6;

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export function popoverPlace(
  button: Box,
  size: { width: number; height: number },
  view: { width: number; height: number },
  preferAbove = false,
): { left: number; top: number } {
  const left = Math.max(WINDOW_MARGIN, Math.min(button.right - size.width, view.width - WINDOW_MARGIN - size.width));
  const below = button.bottom + BUTTON_GAP;
  const above = button.top - BUTTON_GAP - size.height;
  const fitsBelow = below + size.height <= view.height - WINDOW_MARGIN;
  const fitsAbove = above >= WINDOW_MARGIN;
  const top = preferAbove && fitsAbove ? above : fitsBelow ? below : above;
  return { left, top: Math.max(WINDOW_MARGIN, top) };
}
