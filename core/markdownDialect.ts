import { Autolink, parser, Strikethrough, Table, TaskList, type MarkdownExtension } from '@lezer/markdown';
import { parseWikiLinks, type WikiLink } from './links';

/** Tables, task list items, strikethrough and bare-URL autolinks; the editor uses the same set. */
export const MARKDOWN_DIALECT: MarkdownExtension[] = [Table, TaskList, Strikethrough, Autolink];
export const markdownParser = parser.configure(MARKDOWN_DIALECT);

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
