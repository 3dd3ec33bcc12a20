import { Autolink, parser, Strikethrough, Table, TaskList, type MarkdownExtension } from '@lezer/markdown';
import { parseWikiLinks, type WikiLink } from './links';

/** Tables, task list items, strikethrough and bare-URL autolinks; the editor uses the same set. */
export const MARKDOWN_DIALECT: MarkdownExtension[] = [Table, TaskList, Strikethrough, Autolink];
export const markdownParser = parser.configure(MARKDOWN_DIALECT);

export const TOKEN_OPEN = '\ue000';
export const TOKEN_CLOSE = '\ue001';
export const WIKI_TOKEN = /\ue000(\d+)\ue001/g;

export interface TokenizedText {
  text: string;
  links: WikiLink[];
  /** The source of each link, by token number. */
  sources: string[];
}

/**
 * Wiki links cut out before parsing: the Markdown parser would read their inner brackets as a
 * shortcut link. Private-use characters are never syntax, so a token parses as letters.
 */
export function tokenizeWikiLinks(source: string): TokenizedText {
  const links = parseWikiLinks(source);
  if (links.length === 0) return { text: source, links, sources: [] };
  const pieces: string[] = [];
  let position = 0;
  links.forEach((link, i) => {
    pieces.push(source.slice(position, link.from), TOKEN_OPEN, String(i), TOKEN_CLOSE);
    position = link.to;
  });
  pieces.push(source.slice(position));
  return { text: pieces.join(''), links, sources: links.map((link) => source.slice(link.from, link.to)) };
}

export function restoreWikiSources(text: string, sources: readonly string[]): string {
  return text.includes(TOKEN_OPEN) ? text.replace(WIKI_TOKEN, (whole, n: string) => sources[Number(n)] ?? whole) : text;
}
