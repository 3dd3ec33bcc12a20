// Reading CodeMirror decorations back in tests: what each was made with.
import type { Decoration } from '@codemirror/view';

/** The class and widget a decoration was created with (CodeMirror keeps its options untyped). */
export interface DecorationOptions<W = unknown> {
  class?: string;
  widget?: W;
}

export function decorationOptions<W = unknown>(deco: Decoration): DecorationOptions<W> {
  return deco.spec;
}
