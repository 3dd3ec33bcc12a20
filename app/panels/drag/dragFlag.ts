// Whether any drag is under way anywhere in the window: swipe gestures stay silent while it is.
let active = false;

export function isDragActive(): boolean {
  return active;
}

export function setDragActive(on: boolean): void {
  active = on;
}
