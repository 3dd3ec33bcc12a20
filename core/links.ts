// Wiki links: [[Title]] or [[Title|shown text]]. A link points at a title, never at an id, so every
// structure derived from links is rebuilt from the texts and never stored.
import type { Id } from './ids';
import { titleText } from './tags';

export interface WikiLink {
  /** The title as written, trimmed. */
  target: string;
  /** The text after "|", trimmed; absent when missing or empty. */
  alias?: string;
  /** Offset of the opening "[[" (UTF-16 code units). */
  from: number;
  /** Offset just after the closing "]]". */
  to: number;
}

export interface LinkSource {
  id: Id;
  title: string;
  text: string;
}

export interface Backlink {
  noteId: Id;
  title: string;
  context: string;
}

export interface LinkIndex {
  backlinks: Map<Id, Backlink[]>;
}

const LINK = /\[\[([^\][\n|]+)(?:\|([^\][\n]*))?\]\]/g;
// Alternatives searched left to right: ``` … ``` (across lines), ~~~ … ~~~, ` … ` on one line.
const CODE = /```[\s\S]*?```|~~~[\s\S]*?~~~|`[^`\n]*`/g;
const CONTEXT_RADIUS = 60;

/** Code spans become spaces of the same length, so a link in an example is text and offsets stay. */
export function blankCodeSpans(text: string): string {
  if (!text.includes('`') && !text.includes('~~~')) return text;
  return text.replace(CODE, (span) => ' '.repeat(span.length));
}

/** A range of a text (UTF-16 offsets, end exclusive). */
export interface TextSpan {
  from: number;
  to: number;
}

/** The spans `blankCodeSpans` blanks, in order, shifted by `offset`. */
export function codeSpans(text: string, offset = 0): TextSpan[] {
  const spans: TextSpan[] = [];
  if (!text.includes('`') && !text.includes('~~~')) return spans;
  CODE.lastIndex = 0;
  for (let match = CODE.exec(text); match; match = CODE.exec(text)) spans.push({ from: offset + match.index, to: offset + match.index + match[0].length });
  return spans;
}

/**
 * Fences (three backticks or tildes) that open no block: the text after them holds no fence to close
 * one. `spans` are the text's code spans, with the same `offset`.
 */
export function looseFences(text: string, spans: readonly TextSpan[], offset = 0): number[] {
  const loose: number[] = [];
  let next = 0;
  for (const fence of ['```', '~~~']) {
    for (let at = text.indexOf(fence); at >= 0; at = text.indexOf(fence, at + 1)) {
      const pos = offset + at;
      while (next > 0 && spans[next - 1]!.to > pos) next--;
      while (next < spans.length && spans[next]!.to <= pos) next++;
      const span = spans[next];
      const opensBlock = span !== undefined && span.from === pos && span.to - span.from >= 6;
      const inside = span !== undefined && span.from < pos;
      if (!opensBlock && !inside) loose.push(pos);
    }
  }
  return loose.sort((a, b) => a - b);
}

export function parseWikiLinks(text: string): WikiLink[] {
  if (!text.includes('[[')) return [];
  return linksInBlanked(blankCodeSpans(text));
}

/** The links of a text whose code spans are already blanked, shifted by `offset`. */
export function linksInBlanked(blanked: string, offset = 0): WikiLink[] {
  if (!blanked.includes('[[')) return [];
  const links: WikiLink[] = [];
  LINK.lastIndex = 0;
  for (let match = LINK.exec(blanked); match; match = LINK.exec(blanked)) {
    let slashes = 0;
    for (let i = match.index - 1; i >= 0 && blanked.charCodeAt(i) === 92; i--) slashes++;
    if (slashes % 2 === 1) continue;
    const target = (match[1] ?? '').trim();
    if (target === '') continue;
    const alias = (match[2] ?? '').trim();
    const link: WikiLink = { target, from: offset + match.index, to: offset + match.index + match[0].length };
    if (alias !== '') link.alias = alias;
    links.push(link);
  }
  return links;
}

export function linkLabel(link: WikiLink): string {
  return link.alias ?? link.target;
}

/** The one shape of a link target, used both when a link is inserted and when it is resolved. */
export function canonicalWikiTarget(title: string): string {
  return titleText(title)
    .replace(/\[\[|\]\]|\||[\r\n]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

/** Titles match without regard to case and extra spaces: links are written from memory. */
export function normalizeLinkTarget(target: string): string {
  return canonicalWikiTarget(target).toLowerCase();
}

function collapse(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

/** The text around a link, so that a list of backlinks says why a note links here. */
export function linkContext(text: string, link: WikiLink): string {
  const start = Math.max(0, link.from - CONTEXT_RADIUS);
  const end = Math.min(text.length, link.to + CONTEXT_RADIUS);
  let piece = collapse(text.slice(start, end));
  piece = piece.replace(new RegExp(LINK.source, 'g'), (_whole, target: string, alias: string | undefined) => {
    const shown = (alias ?? '').trim();
    return shown !== '' ? shown : target.trim();
  });
  return (start > 0 ? '…' : '') + piece + (end < text.length ? '…' : '');
}

/** Match key to the ids carrying it, in source order. */
export function buildTitleTable(sources: readonly { id: Id; title: string }[]): Map<string, Id[]> {
  const table = new Map<string, Id[]>();
  for (const source of sources) {
    const key = normalizeLinkTarget(source.title);
    if (key === '') continue;
    const ids = table.get(key);
    if (ids) ids.push(source.id);
    else table.set(key, [source.id]);
  }
  return table;
}

/** The one note a link leads to, or none when the title is missing or ambiguous. */
function resolveFrom(table: Map<string, Id[]>, target: string, sourceId: Id): Id | undefined {
  const candidates = table.get(normalizeLinkTarget(target));
  if (!candidates) return undefined;
  let found: Id | undefined;
  for (const id of candidates) {
    // A link to oneself says nothing.
    if (id === sourceId) continue;
    if (found !== undefined) return undefined;
    found = id;
  }
  return found;
}

/** The backlinks one source contributes, in link order, as pairs of target and backlink. */
export function sourceBacklinks(table: Map<string, Id[]>, source: LinkSource): [Id, Backlink][] {
  const out: [Id, Backlink][] = [];
  for (const link of parseWikiLinks(source.text)) {
    const target = resolveFrom(table, link.target, source.id);
    if (target === undefined) continue;
    out.push([target, { noteId: source.id, title: source.title, context: linkContext(source.text, link) }]);
  }
  return out;
}

export function buildLinkIndex(sources: readonly LinkSource[]): LinkIndex {
  const table = buildTitleTable(sources);
  const backlinks = new Map<Id, Backlink[]>();
  for (const source of sources) {
    for (const [target, backlink] of sourceBacklinks(table, source)) {
      const list = backlinks.get(target);
      if (list) list.push(backlink);
      else backlinks.set(target, [backlink]);
    }
  }
  return { backlinks };
}

interface ParsedLink {
  key: string;
  link: WikiLink;
  /** Worked out once the link resolves: most links of a long note lead nowhere. */
  context?: string;
}

interface ParsedSource {
  text: string;
  links: ParsedLink[];
}

interface Built {
  /** Copies of what was built from: callers may reuse and change their arrays. */
  ids: Id[];
  titles: string[];
  texts: string[];
  table: Map<string, Id[]>;
  position: Map<Id, number>;
  backlinks: Map<Id, Backlink[]>;
  /** What each source contributed, in link order. */
  contributions: Map<Id, [Id, Backlink][]>;
}

function parsedLinks(links: readonly WikiLink[]): ParsedLink[] {
  // A note names the same few targets again and again.
  const keys = new Map<string, string>();
  const keyOf = (target: string) => {
    let key = keys.get(target);
    if (key === undefined) keys.set(target, (key = normalizeLinkTarget(target)));
    return key;
  };
  return links.map((link) => ({ key: keyOf(link.target), link }));
}

/** Below this many changed texts a rebuild patches the previous index instead of redoing it. */
const PATCH_LIMIT = 64;

/**
 * The link index kept across rebuilds: each text is parsed once; when only texts changed, only the
 * lists of the targets those notes link to (or linked to) are redone. Gives exactly
 * `buildLinkIndex` of the same sources. Each build returns a new index object, but its map is the
 * cache's own and is updated by later builds: read it, do not keep it.
 */
export class LinkIndexCache {
  private parsed = new Map<Id, ParsedSource>();
  private built: Built | null = null;
  /** Rebuilds done, for tests and measurements. */
  rebuilds = 0;

  /**
   * Hands over the links of a text parsed elsewhere (an editor keeps those of its note edit by
   * edit), exactly what `parseWikiLinks` gives for it: the next build that sees this very text
   * for the note uses them instead of parsing the text again.
   */
  prime(id: Id, text: string, links: readonly WikiLink[]): void {
    const known = this.parsed.get(id);
    if (known && known.text === text) return;
    this.parsed.set(id, { text, links: parsedLinks(links) });
  }

  private linksOf(source: LinkSource): ParsedSource['links'] {
    const known = this.parsed.get(source.id);
    if (known && known.text === source.text) return known.links;
    const links = parsedLinks(parseWikiLinks(source.text));
    this.parsed.set(source.id, { text: source.text, links });
    return links;
  }

  private contribution(table: Map<string, Id[]>, source: LinkSource): [Id, Backlink][] {
    const out: [Id, Backlink][] = [];
    for (const link of this.linksOf(source)) {
      const candidates = table.get(link.key);
      if (!candidates) continue;
      let target: Id | undefined;
      let ambiguous = false;
      for (const id of candidates) {
        if (id === source.id) continue;
        if (target !== undefined) {
          ambiguous = true;
          break;
        }
        target = id;
      }
      if (ambiguous || target === undefined) continue;
      link.context ??= linkContext(source.text, link.link);
      out.push([target, { noteId: source.id, title: source.title, context: link.context }]);
    }
    return out;
  }

  /** The indices whose texts changed, or null when titles, membership or order moved too. */
  private changedTexts(sources: readonly LinkSource[]): number[] | null {
    const built = this.built;
    if (!built || built.ids.length !== sources.length) return null;
    const changed: number[] = [];
    for (let i = 0; i < sources.length; i++) {
      const next = sources[i]!;
      if (next.id !== built.ids[i] || next.title !== built.titles[i]) return null;
      if (next.text !== built.texts[i]) {
        changed.push(i);
        if (changed.length > PATCH_LIMIT) return null;
      }
    }
    return changed;
  }

  build(sources: readonly LinkSource[]): LinkIndex {
    this.rebuilds++;
    const changed = this.changedTexts(sources);
    if (changed && this.built) return this.patch(this.built, sources, changed);
    return this.full(sources);
  }

  private full(sources: readonly LinkSource[]): LinkIndex {
    const table = buildTitleTable(sources);
    const backlinks = new Map<Id, Backlink[]>();
    const contributions = new Map<Id, [Id, Backlink][]>();
    const position = new Map<Id, number>();
    sources.forEach((source, i) => {
      position.set(source.id, i);
      const contribution = this.contribution(table, source);
      contributions.set(source.id, contribution);
      for (const [target, backlink] of contribution) {
        const list = backlinks.get(target);
        if (list) list.push(backlink);
        else backlinks.set(target, [backlink]);
      }
    });
    if (this.parsed.size > position.size) for (const id of this.parsed.keys()) if (!position.has(id)) this.parsed.delete(id);
    this.built = {
      ids: sources.map((source) => source.id),
      titles: sources.map((source) => source.title),
      texts: sources.map((source) => source.text),
      table,
      position,
      backlinks,
      contributions,
    };
    return { backlinks };
  }

  private patch(built: Built, sources: readonly LinkSource[], changed: readonly number[]): LinkIndex {
    // Patched in place: copying maps of ten thousand entries would cost more than the patch.
    const { backlinks, contributions } = built;
    const touched = new Set<Id>();
    const changedIds = new Set<Id>();
    for (const i of changed) {
      const source = sources[i]!;
      built.texts[i] = source.text;
      changedIds.add(source.id);
      for (const [target] of contributions.get(source.id) ?? []) touched.add(target);
      const next = this.contribution(built.table, source);
      contributions.set(source.id, next);
      for (const [target] of next) touched.add(target);
    }
    for (const target of touched) {
      const kept = (backlinks.get(target) ?? []).filter((backlink) => !changedIds.has(backlink.noteId));
      for (const id of changedIds) for (const [to, backlink] of contributions.get(id) ?? []) if (to === target) kept.push(backlink);
      // Stable: one source's links keep their order, sources take theirs.
      kept.sort((a, b) => (built.position.get(a.noteId) ?? 0) - (built.position.get(b.noteId) ?? 0));
      if (kept.length > 0) backlinks.set(target, kept);
      else backlinks.delete(target);
    }
    return { backlinks };
  }
}
