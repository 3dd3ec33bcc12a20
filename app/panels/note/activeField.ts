// The note's text surface that inserts at its caret: the one open note's field registers here, so
// the shell can insert a template without reaching into the pane.
export interface TextSurface {
  /** Inserts text as a block of its own at the caret. */
  insertBlock(text: string): void;
}

let active: TextSurface | null = null;

export function setActiveSurface(surface: TextSurface | null): void {
  active = surface;
}

/** False when no note's text is open. */
export function insertBlockAtCaret(text: string): boolean {
  if (!active) return false;
  active.insertBlock(text);
  return true;
}

/** The text to insert at `caret` so the block stands on its own lines. */
export function asBlock(source: string, caret: number, block: string): string {
  const before = caret > 0 && source[caret - 1] !== '\n' ? '\n' : '';
  const after = caret < source.length && source[caret] !== '\n' ? '\n' : '';
  return `${before}${block}${after}`;
}
