// The wiki links of the open note, kept up to date edit by edit. Parsing a long note from scratch
// on every keystroke costs tens of milliseconds, so an edit rescans only from the start of its line
// until the code spans (which hide links) line up again with those before the edit. The result is
// always what `parseWikiLinks` gives for the whole text.
import { StateField, type EditorState, type Text } from '@codemirror/state';
import { codeSpans, linksInBlanked, looseFences, parseWikiLinks, type TextSpan, type WikiLink } from '../../core/links';

export interface WikiLinkIndex {
  /** Code spans, sorted and disjoint, as the link parser blanks them. */
  readonly spans: readonly TextSpan[];
  /** Positions of fence marks that close nothing: a fence typed later anywhere after them closes one. */
  readonly loose: readonly number[];
  /** Wiki links, sorted by start. */
  readonly links: readonly WikiLink[];
}

export function buildWikiLinkIndex(doc: Text): WikiLinkIndex {
  const text = doc.toString();
  const spans = codeSpans(text);
  // Only the lines that hold an opening "[[" are blanked and parsed: blanking a whole long note
  // costs far more than finding its links.
  const links: WikiLink[] = [];
  let parsedTo = -1;
  for (let at = text.indexOf('[['); at >= 0; at = text.indexOf('[[', Math.max(at + 1, parsedTo))) {
    if (spanAround(spans, at) || spanAround(spans, at + 1)) continue;
    const from = blankedLineStart(doc, spans, at);
    const to = blankedLineEnd(doc, spans, at);
    links.push(...linksInBlanked(blank(text.slice(from, to), spans, from), from));
    parsedTo = to;
  }
  return { spans, loose: looseFences(text, spans), links };
}

/** The text with its code spans as spaces, for the slice starting at `offset`. */
function blank(text: string, spans: readonly TextSpan[], offset: number): string {
  let out = '';
  let at = 0;
  for (let i = firstEndingAfter(spans, offset); i < spans.length; i++) {
    const span = spans[i]!;
    const from = Math.max(span.from - offset, 0);
    if (from >= text.length) break;
    const to = Math.min(span.to - offset, text.length);
    out += text.slice(at, from) + ' '.repeat(to - from);
    at = to;
  }
  return at === 0 ? text : out + text.slice(at);
}

/** Index of the first item ending after `pos` (items sorted and disjoint). */
function firstEndingAfter<T extends { to: number }>(items: readonly T[], pos: number): number {
  let low = 0;
  let high = items.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (items[middle]!.to <= pos) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The span holding `pos` strictly inside it, if any. */
function spanAround(spans: readonly TextSpan[], pos: number): TextSpan | undefined {
  const span = spans[firstEndingAfter(spans, pos)];
  return span && span.from < pos ? span : undefined;
}

const FENCE = /```|~~~/;

/**
 * The index after replacing [fromA, toA) of the old text by [fromB, toB) of the new one. Every
 * position of the new text before fromB and after toB is the old one's (shifted by the length
 * difference after it).
 */
export function updateWikiLinkIndex(index: WikiLinkIndex, doc: Text, fromA: number, toA: number, fromB: number, toB: number): WikiLinkIndex {
  const delta = toB - toA;
  // Restart where the old scan was between spans and no earlier decision can depend on the edit:
  // the edited line's start, or the start of the span around it; before a loose fence when the edit
  // may have written the fence that closes it.
  let restart = doc.lineAt(fromB).from;
  restart = spanAround(index.spans, restart)?.from ?? restart;
  const around = doc.sliceString(Math.max(0, fromB - 2), Math.min(doc.length, toB + 2));
  const firstLoose = index.loose[0];
  if (firstLoose !== undefined && firstLoose < fromA && FENCE.test(around)) restart = Math.min(restart, firstLoose);

  let end = doc.lineAt(toB).to;
  for (;;) {
    const exact = end === doc.length;
    const slice = doc.sliceString(restart, end);
    const found = codeSpans(slice, restart);
    const loose = looseFences(slice, found, restart);
    // A fence that closes nothing within the slice may close something after it: the slice is
    // trusted only before the first such fence, unless it reaches the end of the text.
    const trustedTo = exact ? doc.length : (loose[0] ?? end);
    // Where the new scan and the old one are both between spans, after the edit, all that follows
    // is the old result shifted.
    let resume = toB;
    for (;;) {
      const inNew = spanAround(found, resume);
      if (inNew) {
        resume = inNew.to;
        continue;
      }
      const inOld = spanAround(index.spans, resume - delta);
      if (inOld) {
        resume = inOld.to + delta;
        continue;
      }
      break;
    }
    if (resume > Math.min(trustedTo, end)) {
      end = doc.lineAt(Math.min(doc.length, end + Math.max(4096, 2 * (end - restart)))).to;
      continue;
    }
    const shifted = (span: TextSpan) => ({ from: span.from + delta, to: span.to + delta });
    const oldFrom = (pos: number) => pos - delta;
    const spans = [
      ...index.spans.slice(0, firstEndingAfter(index.spans, restart)),
      ...found.filter((span) => span.from < resume),
      ...index.spans.slice(firstEndingAfter(index.spans, oldFrom(resume))).map(shifted),
    ];
    const looseNow = [
      ...index.loose.filter((pos) => pos < restart),
      ...loose.filter((pos) => pos < resume),
      ...index.loose.filter((pos) => pos >= oldFrom(resume)).map((pos) => pos + delta),
    ];
    // A link lies within one line of the blanked text: the lines from the restart to the resume
    // point are parsed again.
    const linesFrom = blankedLineStart(doc, spans, Math.min(restart, fromB));
    const linesTo = blankedLineEnd(doc, spans, resume);
    const before = index.links.slice(0, firstStartingAtOrAfter(index.links, linesFrom));
    const after = index.links.slice(firstStartingAtOrAfter(index.links, oldFrom(linesTo))).map((link) => ({ ...link, from: link.from + delta, to: link.to + delta }));
    const middle = linksInBlanked(blank(doc.sliceString(linesFrom, linesTo), spans, linesFrom), linesFrom);
    return { spans, loose: looseNow, links: [...before, ...middle, ...after] };
  }
}

/** The start of the line holding `pos` once code spans are blanked (a blanked line break joins lines). */
function blankedLineStart(doc: Text, spans: readonly TextSpan[], pos: number): number {
  let start = doc.lineAt(pos).from;
  for (let span = spanAround(spans, start); span; span = spanAround(spans, start)) start = doc.lineAt(span.from).from;
  return start;
}

function blankedLineEnd(doc: Text, spans: readonly TextSpan[], pos: number): number {
  let end = doc.lineAt(pos).to;
  for (let span = spanAround(spans, end + 1); span && end < doc.length; span = spanAround(spans, end + 1)) end = doc.lineAt(span.to).to;
  return end;
}

function firstStartingAtOrAfter(links: readonly WikiLink[], pos: number): number {
  let low = 0;
  let high = links.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (links[middle]!.from < pos) low = middle + 1;
    else high = middle;
  }
  return low;
}

export const wikiLinkIndex = StateField.define<WikiLinkIndex>({
  create: (state) => buildWikiLinkIndex(state.doc),
  update(index, transaction) {
    if (!transaction.docChanged) return index;
    let fromA = Infinity;
    let toA = -1;
    let fromB = Infinity;
    let toB = -1;
    transaction.changes.iterChangedRanges((fa, ta, fb, tb) => {
      fromA = Math.min(fromA, fa);
      toA = Math.max(toA, ta);
      fromB = Math.min(fromB, fb);
      toB = Math.max(toB, tb);
    });
    return updateWikiLinkIndex(index, transaction.state.doc, fromA, toA, fromB, toB);
  },
});

/** The wiki links of a state: the kept index when the editor has one, else parsed afresh. */
export function wikiLinksOf(state: EditorState): readonly WikiLink[] {
  return state.field(wikiLinkIndex, false)?.links ?? parseWikiLinks(state.doc.toString());
}

/** The links overlapping [from, to), from a sorted list. */
export function wikiLinksBetween(links: readonly WikiLink[], from: number, to: number): WikiLink[] {
  const out: WikiLink[] = [];
  for (let i = firstEndingAfter(links, from); i < links.length && links[i]!.from < to; i++) out.push(links[i]!);
  return out;
}
