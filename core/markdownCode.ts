// The literal content of a code block: each line without what belongs to its containers (quote
// marks, list indentation) and without the block's own indentation, counted in columns with tab
// stops of four, as Markdown defines it. A tab only partly consumed leaves its other columns as
// spaces.
import type { SyntaxNode } from '@lezer/common';

/** A place in a line: an offset and its column, possibly inside a tab of which `partial` columns remain. */
interface Place {
  pos: number;
  col: number;
  partial: number;
}

function tabWidth(col: number): number {
  return 4 - (col % 4);
}

function columnOf(text: string, lineStart: number, offset: number): number {
  let col = 0;
  for (let i = lineStart; i < offset; i++) col += text[i] === '\t' ? tabWidth(col) : 1;
  return col;
}

/** Consumes spaces and tabs until the column reaches `target` or something else comes. */
function skipTo(text: string, place: Place, target: number, end: number): void {
  while (place.col < target && place.pos < end) {
    if (place.partial > 0) {
      const take = Math.min(place.partial, target - place.col);
      place.partial -= take;
      place.col += take;
      if (place.partial === 0) place.pos++;
      continue;
    }
    const char = text[place.pos];
    if (char === ' ') {
      place.pos++;
      place.col++;
    } else if (char === '\t') {
      const width = tabWidth(place.col);
      if (place.col + width <= target) {
        place.pos++;
        place.col += width;
      } else {
        place.partial = width;
      }
    } else return;
  }
}

function skipQuoteMark(text: string, place: Place, end: number): void {
  const saved = { ...place };
  skipTo(text, place, place.col + 3, end);
  if (place.partial > 0 || text[place.pos] !== '>') {
    Object.assign(place, saved);
    return;
  }
  place.pos++;
  place.col++;
  // One optional space after the mark belongs to it; of a tab, one column.
  if (text[place.pos] === ' ') {
    place.pos++;
    place.col++;
  } else if (text[place.pos] === '\t') {
    const width = tabWidth(place.col);
    place.col++;
    if (width === 1) place.pos++;
    else place.partial = width - 1;
  }
}

interface Container {
  quote: boolean;
  /** For a list item: where its first line's mark ends, and the column of its content. */
  markEnd: number;
  content: number;
}

function listContentColumn(text: string, item: SyntaxNode, lineStart: number, lineEnd: number): Container {
  const mark = item.firstChild;
  const markEnd = mark && mark.name === 'ListMark' ? mark.to : item.from + 1;
  const markColumn = columnOf(text, lineStart, markEnd);
  let col = markColumn;
  let pos = markEnd;
  while (pos < lineEnd && (text[pos] === ' ' || text[pos] === '\t')) {
    col += text[pos] === '\t' ? tabWidth(col) : 1;
    pos++;
  }
  const spaces = col - markColumn;
  // Nothing after the mark, or an indented code block right after it: the content is one column in.
  const content = pos >= lineEnd || spaces >= 5 ? markColumn + 1 : col;
  return { quote: false, markEnd, content };
}

function lineEndAt(text: string, from: number): number {
  const feed = text.indexOf('\n', from);
  return feed < 0 ? text.length : feed;
}

/** One line of code: `spaces` left of a partly consumed tab, then the text from `from` to `to`. */
export interface CodeLine {
  spaces: number;
  from: number;
  to: number;
}

export function codeBlockLines(text: string, node: SyntaxNode): CodeLine[] {
  const containers: Container[] = [];
  for (let parent = node.parent; parent; parent = parent.parent) {
    if (parent.name === 'Blockquote') containers.unshift({ quote: true, markEnd: -1, content: 0 });
    else if (parent.name === 'ListItem') {
      const start = text.lastIndexOf('\n', parent.from - 1) + 1;
      containers.unshift(listContentColumn(text, parent, start, lineEndAt(text, parent.from)));
    }
  }
  const consumeContainers = (lineStart: number, lineEnd: number): Place => {
    const place: Place = { pos: lineStart, col: 0, partial: 0 };
    for (const container of containers) {
      if (container.quote) skipQuoteMark(text, place, lineEnd);
      else if (container.markEnd >= lineStart && container.markEnd <= lineEnd) {
        // The item's own first line: its mark, then the spaces up to its content.
        place.pos = container.markEnd;
        place.col = columnOf(text, lineStart, container.markEnd);
        place.partial = 0;
        skipTo(text, place, container.content, lineEnd);
      } else skipTo(text, place, container.content, lineEnd);
    }
    return place;
  };

  const fenced = node.name === 'FencedCode';
  let lineStart = text.lastIndexOf('\n', node.from - 1) + 1;
  let indent = 4;
  if (fenced) {
    const firstEnd = lineEndAt(text, node.from);
    indent = columnOf(text, lineStart, node.from) - consumeContainers(lineStart, firstEnd).col;
    lineStart = firstEnd + 1;
  }
  let last = node.to;
  if (fenced) {
    const close = node.lastChild;
    // A closing fence is a second fence mark on a later line.
    if (close && close.name === 'CodeMark' && close !== node.firstChild && close.from > lineStart - 1) last = text.lastIndexOf('\n', close.from - 1);
  }
  const lines: CodeLine[] = [];
  while (lineStart <= last && lineStart <= text.length) {
    const lineEnd = Math.min(lineEndAt(text, lineStart), Math.max(last, lineStart));
    const place = consumeContainers(lineStart, lineEnd);
    skipTo(text, place, place.col + indent, lineEnd);
    lines.push(place.partial > 0 ? { spaces: place.partial, from: place.pos + 1, to: lineEnd } : { spaces: 0, from: Math.min(place.pos, lineEnd), to: lineEnd });
    lineStart = lineEnd + 1;
  }
  return lines;
}
