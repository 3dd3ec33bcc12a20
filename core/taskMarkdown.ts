// Checkbox lines of a note: reading them, removing them, and rewriting a note's shared text by the
// smallest edit.
import * as Y from 'yjs';
import { LOCAL_ORIGIN } from './document';

export interface MarkdownTaskItem {
  line: number;
  indent: number;
  title: string;
  done: boolean;
  parentIndex?: number;
}

const FENCE = /^[ \t]*(`{3,}|~{3,})/;
const TASK_LINE = /^([ \t]*)[-*+]\s+\[([ xX])\]\s+(.+?)\s*$/;

/** Only explicit checkbox lines, outside fenced code, so that moving tasks is predictable. */
export function parseMarkdownTasks(text: string): MarkdownTaskItem[] {
  const items: MarkdownTaskItem[] = [];
  const stack: number[] = [];
  let fence: string | null = null;
  text.split('\n').forEach((raw, line) => {
    const opening = FENCE.exec(raw);
    if (opening) {
      const char = (opening[1] ?? '')[0] ?? '';
      if (fence === null) fence = char;
      else if (fence === char) fence = null;
      return;
    }
    if (fence !== null) return;
    const match = TASK_LINE.exec(raw.endsWith('\r') ? raw.slice(0, -1) : raw);
    if (!match) return;
    let indent = 0;
    for (const ch of match[1] ?? '') indent += ch === '\t' ? 2 : 1;
    while (stack.length > 0 && items[stack[stack.length - 1]!]!.indent >= indent) stack.pop();
    const item: MarkdownTaskItem = { line, indent, title: (match[3] ?? '').trim(), done: /[xX]/.test(match[2] ?? '') };
    const parent = stack[stack.length - 1];
    if (parent !== undefined) item.parentIndex = parent;
    stack.push(items.length);
    items.push(item);
  });
  return items;
}

export function removeMarkdownTaskLines(text: string, items: readonly MarkdownTaskItem[]): string {
  if (items.length === 0) return text;
  const drop = new Set(items.map((item) => item.line));
  return text
    .split('\n')
    .filter((_line, index) => !drop.has(index))
    .join('\n');
}

/** The selected items, each under its nearest selected ancestor, renumbered. */
export function selectMarkdownTasks(items: readonly MarkdownTaskItem[], selected: ReadonlySet<number>): MarkdownTaskItem[] {
  const newIndex = new Map<number, number>();
  const kept: MarkdownTaskItem[] = [];
  items.forEach((item, index) => {
    if (!selected.has(item.line)) return;
    let ancestor = item.parentIndex;
    while (ancestor !== undefined && !newIndex.has(ancestor)) ancestor = items[ancestor]?.parentIndex;
    const copy: MarkdownTaskItem = { line: item.line, indent: item.indent, title: item.title, done: item.done };
    if (ancestor !== undefined) copy.parentIndex = newIndex.get(ancestor);
    newIndex.set(index, kept.length);
    kept.push(copy);
  });
  return kept;
}

function isHigh(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLow(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/**
 * The common beginning and end of two texts, never cutting a surrogate pair in half: a half
 * character written into shared text would arrive as garbage on every device.
 */
export function commonEnds(current: string, next: string): { prefix: number; suffix: number } {
  const limit = Math.min(current.length, next.length);
  let prefix = 0;
  while (prefix < limit && current.charCodeAt(prefix) === next.charCodeAt(prefix)) prefix++;
  if (prefix > 0 && isHigh(current.charCodeAt(prefix - 1))) prefix--;
  let suffix = 0;
  const room = limit - prefix;
  while (suffix < room && current.charCodeAt(current.length - 1 - suffix) === next.charCodeAt(next.length - 1 - suffix)) suffix++;
  if (suffix > 0 && isLow(current.charCodeAt(current.length - suffix))) suffix--;
  return { prefix, suffix };
}

/** Rewrites the shared text to `next` by the smallest edit, which keeps merges and history small. */
export function replaceSharedText(shared: Y.Text, next: string): void {
  const current = shared.toString();
  if (current === next) return;
  const { prefix, suffix } = commonEnds(current, next);
  const apply = (): void => {
    const removed = current.length - prefix - suffix;
    if (removed > 0) shared.delete(prefix, removed);
    const inserted = next.slice(prefix, next.length - suffix);
    if (inserted !== '') shared.insert(prefix, inserted);
  };
  if (shared.doc) shared.doc.transact(apply, LOCAL_ORIGIN);
  else apply();
}
