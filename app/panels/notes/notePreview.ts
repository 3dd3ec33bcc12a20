// The preview line of a note row, from the text index's copy: the list never loads a note body.
import { stripCardStates } from '../../../core/cardTails';
import { linkLabel, parseWikiLinks } from '../../../core/links';

export const PREVIEW_LIMIT = 160;

// Line markers, removed in this order: quote, heading, list or task, ordered-list number.
const MARKERS = [/^(?:>\s?)+/, /^#{1,6}\s+/, /^[-*+]\s+(?:\[[ xX]\]\s+)?/, /^\d+\.\s+/];
const EMPHASIS = /[*_`~]/g;

function withLinkLabels(line: string): string {
  const links = parseWikiLinks(line);
  if (links.length === 0) return line;
  let out = '';
  let at = 0;
  for (const link of links) {
    out += line.slice(at, link.from) + linkLabel(link);
    at = link.to;
  }
  return out + line.slice(at);
}

function cleanLine(line: string): string {
  let text = line.trim();
  for (const marker of MARKERS) text = text.replace(marker, '');
  return withLinkLabels(text).replace(EMPHASIS, '').trim();
}

/**
 * The first lines of a note as one line of plain words, without the title line when the text
 * starts with it (the row shows the title already).
 */
export function notePreview(source: string, title: string, limit = PREVIEW_LIMIT, deck = false): string {
  const text = deck ? stripCardStates(source) : source;
  const wantedTitle = title.trim();
  const lines: string[] = [];
  let length = 0;
  let firstSeen = false;
  // Walks line by line and stops at the limit: a long note costs no more than a short one.
  for (let start = 0; start <= text.length && length < limit; ) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    const line = cleanLine(text.slice(start, end));
    start = end + 1;
    if (line === '') continue;
    if (!firstSeen) {
      firstSeen = true;
      if (line === wantedTitle) continue;
    }
    lines.push(line);
    length += (lines.length > 1 ? 1 : 0) + line.length;
  }
  return lines.join(' ').slice(0, limit);
}
