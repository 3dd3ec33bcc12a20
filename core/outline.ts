// The headings of a text and their tree. Headings are found by the same parse the renderer uses,
// so a heading's index here is the number the rendered heading carries (indented, quoted and empty
// headings included), and an outline click lands on the right element.
import type { SyntaxNode } from '@lezer/common';
import { parseMarkdown, sourceSlice, tokenizeWikiLinks, type TokenizedText } from './markdownDialect';
import { lineAt, lineStarts } from './lines';

export interface Heading {
  level: number;
  text: string;
  /** 0-based line number. */
  line: number;
  /** Offset of the line's start. */
  from: number;
  /** 0-based position among the headings: the renderer's `data-h`. */
  index: number;
}

export interface OutlineNode extends Heading {
  children: OutlineNode[];
}

const HEADING = /^(?:ATXHeading|SetextHeading)([1-6])$/;
// Headings stand only in the document and in these; nothing inside a paragraph is visited.
const CONTAINERS: ReadonlySet<string> = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);

function headingText(tokenized: TokenizedText, node: SyntaxNode): string {
  let from = node.from;
  let to = node.to;
  const first = node.firstChild;
  if (first && first.name === 'HeaderMark' && first.from === node.from) from = first.to;
  const last = node.lastChild;
  if (last && last.name === 'HeaderMark' && last.from > node.from) to = last.from;
  // An underlined heading may span lines; the outline shows it on one.
  return sourceSlice(tokenized, from, to).trim().replace(/[ \t]*\n\s*/g, ' ');
}

export function parseHeadings(source: string): Heading[] {
  if (!source.includes('#') && !source.includes('=') && !source.includes('-')) return [];
  const tokenized = tokenizeWikiLinks(source);
  const { text } = tokenized;
  const tokenStarts = lineStarts(text);
  const sourceStarts = lineStarts(source);
  const headings: Heading[] = [];
  const cursor = parseMarkdown(text).cursor();
  do {
    const level = HEADING.exec(cursor.name);
    if (!level) continue;
    // Tokens never contain line breaks: a line has the same number in both texts.
    const line = lineAt(tokenStarts, cursor.from);
    headings.push({
      level: Number(level[1]),
      text: headingText(tokenized, cursor.node),
      line,
      from: sourceStarts[line] ?? 0,
      index: headings.length,
    });
  } while (cursor.next(CONTAINERS.has(cursor.name)));
  return headings;
}

/** Nesting comes from a stack, not from level − 1, so a heading that skips levels is still placed. */
export function buildOutline(headings: readonly Heading[]): OutlineNode[] {
  const roots: OutlineNode[] = [];
  const stack: OutlineNode[] = [];
  for (const heading of headings) {
    const node: OutlineNode = { ...heading, children: [] };
    while (stack.length > 0 && stack[stack.length - 1]!.level >= node.level) stack.pop();
    const top = stack[stack.length - 1];
    if (top) top.children.push(node);
    else roots.push(node);
    stack.push(node);
  }
  return roots;
}
