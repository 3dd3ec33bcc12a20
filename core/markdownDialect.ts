import type { Tree } from '@lezer/common';
import { Autolink, InlineContext, parser, Strikethrough, Table, TaskList, type DelimiterType, type MarkdownConfig, type MarkdownExtension } from '@lezer/markdown';
import { parseWikiLinks, type WikiLink } from './links';
import { normalizeLabel } from './markdownText';

const PUNCTUATION = /[\p{P}\p{S}]/u;
const SINGLE_TILDE: DelimiterType = { resolve: 'Strikethrough', mark: 'StrikethroughMark' };

/**
 * Strikethrough with one tilde on each side, as GitHub writes it beside the double form. Its own
 * delimiter type, so that one tilde never closes two.
 */
const SingleTildeStrikethrough: MarkdownConfig = {
  parseInline: [
    {
      name: 'SingleTildeStrikethrough',
      parse(cx, next, pos) {
        if (next !== 126 /* ~ */ || cx.char(pos + 1) === 126 || cx.char(pos - 1) === 126) return -1;
        const before = cx.slice(pos - 1, pos);
        const after = cx.slice(pos + 1, pos + 2);
        const spaceBefore = /\s|^$/.test(before);
        const spaceAfter = /\s|^$/.test(after);
        const punctBefore = PUNCTUATION.test(before);
        const punctAfter = PUNCTUATION.test(after);
        return cx.addDelimiter(
          SINGLE_TILDE,
          pos,
          pos + 1,
          !spaceAfter && (!punctAfter || spaceBefore || punctBefore),
          !spaceBefore && (!punctBefore || spaceAfter || punctAfter),
        );
      },
      after: 'Strikethrough',
    },
  ],
};

/** Tables, task list items, strikethrough and bare-URL autolinks; the editor uses the same set. */
export const MARKDOWN_DIALECT: MarkdownExtension[] = [Table, TaskList, Strikethrough, SingleTildeStrikethrough, Autolink];

// The labels that the note being parsed may define. Parsing is synchronous, so one parse at a time
// reads it; see `parseMarkdown`.
let definedLabels: ReadonlySet<string> = new Set();

interface LinkOpener {
  type: DelimiterType;
  side: number;
  to: number;
}

/**
 * Brackets that form no link stay text. The parser alone makes a link of every "[text]", defined
 * or not, and then refuses the links around it and the emphasis across it; a bracket whose label
 * names no definition is therefore closed here as plain text, and its opening bracket dropped, as
 * the standard's own algorithm does. Needs the parse context's list of parts, which the standard
 * link parser uses the same way.
 */
const UndefinedReferences: MarkdownConfig = {
  parseInline: [
    {
      name: 'UndefinedReference',
      parse(cx, next, start) {
        if (next !== 93 /* ] */) return -1;
        const parts = (cx as unknown as { parts: (LinkOpener | object | null)[] }).parts;
        let index = parts.length - 1;
        let opener: LinkOpener | null = null;
        for (; index >= 0; index--) {
          const part = parts[index] as LinkOpener | null;
          if (part && 'type' in part && (part.type === InlineContext.linkStart || part.type === InlineContext.imageStart)) {
            opener = part;
            break;
          }
        }
        if (!opener || !opener.side) return -1;
        const after = cx.char(start + 1);
        if (after === 40 /* ( */) return -1;
        let label = cx.slice(opener.to, start);
        if (after === 91 /* [ */) {
          const close = /^\[((?:[^[\]\\]|\\[\s\S]){0,999})\]/.exec(cx.slice(start + 1, Math.min(cx.end, start + 1003)));
          if (close && (close[1] ?? '').trim() !== '') label = close[1] ?? '';
        }
        if (label.trim() === '' && cx.skipSpace(opener.to) === start) return -1;
        if (definedLabels.has(normalizeLabel(label))) return -1;
        parts[index] = null;
        return start + 1;
      },
      before: 'LinkEnd',
    },
  ],
};

const renderParser = parser.configure([...MARKDOWN_DIALECT, UndefinedReferences]);

const DEFINITION = /\[((?:[^[\]\\]|\\[\s\S]){1,999})\]:/g;

/**
 * The parse the renderer and the outline share. The labels a definition could carry are found
 * first (generously: a definition is never missed, and a label that only looks like one merely
 * leaves the link to the renderer, which finds no definition and shows the text).
 */
export function parseMarkdown(text: string): Tree {
  const labels = new Set<string>();
  if (text.includes(']:')) for (const match of text.matchAll(DEFINITION)) labels.add(normalizeLabel(match[1] ?? ''));
  definedLabels = labels;
  try {
    return renderParser.parse(text);
  } finally {
    definedLabels = new Set();
  }
}

/** What stands in the parsed text for one wiki link: a private-use character, never syntax. */
export const WIKI_TOKEN = '\ue000';

export interface TokenizedText {
  /** The source with each wiki link replaced by one `WIKI_TOKEN`. */
  text: string;
  links: WikiLink[];
  /**
   * The offset in `text` of each link's token, ascending. A token is known by its place, never by
   * its character: the same character typed in the note is only text.
   */
  at: number[];
  source: string;
}

/**
 * Wiki links cut out before parsing: the Markdown parser would read their inner brackets as a
 * shortcut link. A token is a single character, so no node boundary can fall inside one, and lines
 * keep their numbers.
 */
export function tokenizeWikiLinks(source: string): TokenizedText {
  const links = parseWikiLinks(source);
  if (links.length === 0) return { text: source, links, at: [], source };
  const pieces: string[] = [];
  const at: number[] = [];
  let position = 0;
  let length = 0;
  for (const link of links) {
    const piece = source.slice(position, link.from);
    pieces.push(piece, WIKI_TOKEN);
    length += piece.length;
    at.push(length);
    length += 1;
    position = link.to;
  }
  pieces.push(source.slice(position));
  return { text: pieces.join(''), links, at, source };
}

/** The number of tokens that stand before `offset` of the tokenized text. */
export function tokensBefore(tokenized: TokenizedText, offset: number): number {
  const { at } = tokenized;
  let low = 0;
  let high = at.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (at[middle]! < offset) low = middle + 1;
    else high = middle;
  }
  return low;
}

function sourceOffset(tokenized: TokenizedText, offset: number): number {
  const count = tokensBefore(tokenized, offset);
  if (count === 0) return offset;
  const last = tokenized.links[count - 1]!;
  return last.to + (offset - tokenized.at[count - 1]! - 1);
}

/** The note's own text behind a range of the tokenized text: links as they were written. */
export function sourceSlice(tokenized: TokenizedText, from: number, to: number): string {
  if (tokenized.at.length === 0) return tokenized.text.slice(from, to);
  return tokenized.source.slice(sourceOffset(tokenized, from), sourceOffset(tokenized, to));
}
