// Two hyphens typed in prose become an em dash. Not at a line's start (a rule or list item), not as
// a third hyphen, not after "!" (an HTML comment), and never in code or a table rule, where "--"
// means what it says: `i--`, `--flag`, |---|.
import { syntaxTree } from '@codemirror/language';
import type { EditorState, TransactionSpec } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';

const EM_DASH = '\u2014';
const CODE_NODES = new Set(['FencedCode', 'CodeBlock', 'InlineCode', 'CodeText']);

/** Whether a hyphen typed after this text of the line (up to the caret) makes an em dash. */
export function makesEmDash(lineBefore: string): boolean {
  if (!lineBefore.endsWith('-')) return false;
  const rest = lineBefore.slice(0, -1);
  if (rest.trim() === '') return false;
  const previous = rest[rest.length - 1];
  return previous !== '-' && previous !== '!' && previous !== EM_DASH;
}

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

const SKIPPED_TYPES = new Set(['password', 'email', 'url']);

function takesDash(target: EventTarget | null): target is HTMLInputElement | HTMLTextAreaElement {
  if (target instanceof HTMLTextAreaElement) return true;
  if (!(target instanceof HTMLInputElement)) return false;
  return (target.type === 'text' || target.type === 'search') && !SKIPPED_TYPES.has(target.type);
}

/**
 * The same rule in every other text field, through one listener on the document. Fields marked
 * `data-no-dash` and everything in the settings dialog's scroll area keep their hyphens.
 */
export function installEmDashInFields(doc: Document = document): () => void {
  const onInput = (event: Event) => {
    const input = event as InputEvent;
    const field = input.target;
    if (input.inputType !== 'insertText' || input.data !== '-' || !takesDash(field)) return;
    if (field.closest('[data-no-dash], .settings-scroll')) return;
    const caret = field.selectionStart ?? 0;
    if (caret !== field.selectionEnd || caret < 2) return;
    const value = field.value;
    const lineStart = value.lastIndexOf('\n', caret - 2) + 1;
    if (!makesEmDash(value.slice(lineStart, caret - 1))) return;
    // The native setter, so that React's own value tracking sees the change as typed input.
    const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, 'value')!.set!.call(field, value.slice(0, caret - 2) + EM_DASH + value.slice(caret));
    field.setSelectionRange(caret - 1, caret - 1);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  doc.addEventListener('input', onInput, true);
  return () => doc.removeEventListener('input', onInput, true);
}
