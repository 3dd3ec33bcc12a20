import { cutCodeUnits } from './unicode';

export const TITLE_LIMIT = 120;

const HEADING = /^#{1,6}\s+(.*)$/;
const LIST_MARKER = /^(?:[-*+]|\d{1,9}[.)])\s+(?:\[[ xX]\]\s*)?/;
const WIKI_LINK = /\[\[([^\]|]*)(?:\|[^\]]*)?\]\]/g;

/**
 * A line as a title reads: without its list marker or checkbox, and with wiki links reduced to
 * their targets, so a title dragged into another note as a link never nests brackets.
 */
export function titleText(line: string): string {
  return line.replace(LIST_MARKER, '').replace(WIKI_LINK, '$1').trim();
}

/**
 * The first non-empty line of a body as a title, at most 120 UTF-16 code units. Reads only up to
 * that line: it runs on every pause in typing, and splitting a long note whole cost milliseconds.
 */
export function extractTitle(body: string): string {
  for (let start = 0; start <= body.length; ) {
    const end = body.indexOf('\n', start);
    const line = body.slice(start, end < 0 ? body.length : end);
    start = end < 0 ? body.length + 1 : end + 1;
    const trimmed = line.trim();
    if (trimmed === '') continue;
    const heading = HEADING.exec(trimmed);
    return cutCodeUnits(titleText(heading ? (heading[1] ?? '') : trimmed), TITLE_LIMIT);
  }
  return '';
}
