import { extractTitle } from '../core/title';

/**
 * The index holds the whole text, title line included: a match in the title would otherwise show
 * the title twice, once as the result's title and again at the start of its snippet. The title line
 * is found as the title was made from it ("# Apple pie" or "- [ ] Apple pie" gives Apple pie), so
 * its heading or list mark goes with it.
 */
export function snippetWithoutTitle(snippet: string, title: string): string {
  const wanted = title.trim();
  if (wanted === '') return snippet;
  const rest = snippet.startsWith('…') ? snippet.slice(1) : snippet;
  const end = titleLineEnd(rest, wanted);
  if (end < 0) return snippet;
  const after = rest.slice(end).replace(/^\s+/, '');
  return after === '' ? snippet : after;
}

/** The longest heading and list marks before a title: "###### 123456789. [x] ". */
const MARKS_BEFORE_TITLE = 24;

/** Where the line that reads as `title` ends at the front of `text`, or -1 when it is not there. */
function titleLineEnd(text: string, title: string): number {
  if (text.startsWith(title)) return title.length;
  // Only a heading or list mark comes before the title's words, unless wiki links were reduced:
  // every other snippet is passed over without reading it as a title line.
  if (!text.slice(0, title.length + MARKS_BEFORE_TITLE).includes(title) && !text.includes('[[')) return -1;
  // Snippets have their white space collapsed, so the line's end is one of the spaces that follow.
  for (let end = text.search(/\s/); end > 0; end = nextSpace(text, end)) {
    if (extractTitle(text.slice(0, end)) === title) return end;
  }
  return extractTitle(text) === title ? text.length : -1;
}

function nextSpace(text: string, from: number): number {
  const found = text.slice(from + 1).search(/\s/);
  return found < 0 ? -1 : from + 1 + found;
}
