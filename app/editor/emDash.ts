// Two hyphens typed in prose become an em dash. Not at a line's start (a rule or list item), not as
// a third hyphen, not after "!" (an HTML comment), and never in code or a table rule, where "--"
// means what it says: `i--`, `--flag`, |---|.
import { syntaxTree } from '@codemirror/language';
import type { EditorState, TransactionSpec } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import { EM_DASH, makesEmDash } from './emDashRule';

const CODE_NODES = new Set(['FencedCode', 'CodeBlock', 'InlineCode', 'CodeText']);

/** A code span opened on this line and not yet closed: backtick runs close only on a run of the same length. */
function inOpenCodeSpan(lineBefore: string): boolean {
  let open = 0;
  for (const run of lineBefore.match(/`+/g) ?? []) {
    if (open === 0) open = run.length;
    else if (run.length === open) open = 0;
  }
  return open > 0;
}

/** A table's delimiter row: only bars, colons, hyphens and spaces, with a bar among them. */
function inTableRule(lineBefore: string): boolean {
  return /^[\s|:-]*$/.test(lineBefore) && lineBefore.includes('|');
}

/** Whether the position lies in code: a fenced or indented block, or an inline span. */
export function inCode(state: EditorState, pos: number, lineBefore: string): boolean {
  if (inOpenCodeSpan(lineBefore)) return true;
  for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1); node; node = node.parent) {
    if (CODE_NODES.has(node.name)) return true;
  }
  return false;
}

/** The transaction for a hyphen typed over [from, to), or null when it stays a hyphen. */
export function emDashInput(state: EditorState, from: number, to: number, text: string): TransactionSpec | null {
  if (text !== '-' || from !== to || state.selection.ranges.length !== 1) return null;
  const line = state.doc.lineAt(from);
  const before = state.sliceDoc(line.from, from);
  if (!makesEmDash(before) || inTableRule(before) || inCode(state, from, before)) return null;
  return { changes: { from: from - 1, to, insert: EM_DASH }, selection: { anchor: from }, userEvent: 'input.type' };
}

export const emDashExtension = EditorView.inputHandler.of((view, from, to, text) => {
  const change = emDashInput(view.state, from, to, text);
  if (!change) return false;
  view.dispatch(change);
  return true;
});
