// Local search: every term of a query must occur in a document's title, tags or text; the score
// says where. `SearchCache` returns exactly what `search` returns, computed from kept lower-cased
// copies, a bigram filter per document and the previous query's matches.
import { isLive } from './model';

export interface SearchDoc {
  id: string;
  title: string;
  tags: readonly string[];
  text: string;
}

export interface SearchHit {
  id: string;
  score: number;
  snippet: string;
}

export interface TaskLike {
  id: string;
  title: string;
  parentId?: string;
  archivedAt?: unknown;
  deletedAt?: unknown;
}

export const DEFAULT_SEARCH_LIMIT = 100;
const SNIPPET_RADIUS = 60;
const BREADCRUMB_STEPS = 32;

const TERM_BREAK = /[^\p{L}\p{N}_/#-]+/u;

/** Terms keep tag paths (work/zeku), hashes and hyphenated words whole. */
export function tokenize(query: string): string[] {
  return query
    .toLowerCase()
    .split(TERM_BREAK)
    .filter((term) => term !== '');
}

function collapse(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

/** The text around a match at `position` (UTF-16 units), or its beginning when nothing matched. */
export function snippetAt(text: string, position: number): string {
  if (position < 0) return collapse(text.slice(0, SNIPPET_RADIUS * 2));
  const start = Math.max(0, position - SNIPPET_RADIUS);
  const end = Math.min(text.length, position + SNIPPET_RADIUS);
  return (start > 0 ? '…' : '') + collapse(text.slice(start, end)) + (end < text.length ? '…' : '');
}

/** The score of one document, and its first text match (-1 for none); null when a term is missing. */
function scoreOf(title: string, tags: string, text: string, terms: readonly string[]): { score: number; first: number } | null {
  let score = 0;
  let first = -1;
  for (const term of terms) {
    const inTitle = title.includes(term);
    const inTags = tags.includes(term);
    const at = text.indexOf(term);
    if (!inTitle && !inTags && at < 0) return null;
    if (inTitle) score += 10;
    if (inTags) score += 5;
    if (at >= 0) {
      score += 1;
      if (first < 0 || at < first) first = at;
    }
  }
  return { score, first };
}

/** Best first; equal scores keep the order of `docs`. */
export function search(docs: readonly SearchDoc[], query: string, limit: number = DEFAULT_SEARCH_LIMIT): SearchHit[] {
  const terms = tokenize(query);
  if (terms.length === 0) return [];
  const hits: SearchHit[] = [];
  for (const doc of docs) {
    const found = scoreOf(doc.title.toLowerCase(), doc.tags.join(' ').toLowerCase(), doc.text.toLowerCase(), terms);
    if (!found) continue;
    hits.push({ id: doc.id, score: found.score, snippet: snippetAt(doc.text, found.first) });
  }
  hits.sort((a, b) => b.score - a.score);
  return hits.slice(0, Math.max(0, limit));
}

/** Live tasks as documents whose text is their branch: Thesis → Supervisor → Call. */
export function tasksAsSearchDocs(tasks: readonly TaskLike[]): SearchDoc[] {
  const byId = new Map<string, TaskLike>();
  for (const task of tasks) byId.set(task.id, task);
  const docs: SearchDoc[] = [];
  for (const task of tasks) {
    if (!isLive(task)) continue;
    const chain = [task.title];
    const seen = new Set<string>([task.id]);
    let parentId = task.parentId;
    // Bounded and loop-safe, so damaged data cannot hang search.
    for (let step = 0; parentId !== undefined && step < BREADCRUMB_STEPS; step++) {
      if (seen.has(parentId)) break;
      const parent = byId.get(parentId);
      if (!parent) break;
      seen.add(parentId);
      chain.push(parent.title);
      parentId = parent.parentId;
    }
    docs.push({ id: task.id, title: task.title, tags: [], text: chain.reverse().join(' → ') });
  }
  return docs;
}

// Bigram filter: 4096 bits per document over its lower-cased title, tags and text. A term can
// occur only where every one of its bigrams is present, so the filter only skips certain misses.
// The last 32 words hold one bit per character code (hashed), for one-character terms.
const FILTER_WORDS = 160;
const BIGRAM_WORDS = 128;

function bigramBit(a: number, b: number): number {
  return (Math.imul(a, 0x9e3779b1) ^ Math.imul(b, 0x85ebca6b)) >>> 20;
}

function charBit(code: number): number {
  return BIGRAM_WORDS * 32 + (Math.imul(code, 0x9e3779b1) >>> 22);
}

function fillFilter(filter: Uint32Array, text: string): void {
  if (text.length === 0) return;
  let previous = text.charCodeAt(0);
  let single = charBit(previous);
  filter[single >>> 5]! |= 1 << (single & 31);
  for (let i = 1; i < text.length; i++) {
    const current = text.charCodeAt(i);
    const bit = bigramBit(previous, current);
    filter[bit >>> 5]! |= 1 << (bit & 31);
    single = charBit(current);
    filter[single >>> 5]! |= 1 << (single & 31);
    previous = current;
  }
}

function termBits(term: string): number[] {
  if (term.length === 1) return [charBit(term.charCodeAt(0))];
  const bits: number[] = [];
  for (let i = 1; i < term.length; i++) bits.push(bigramBit(term.charCodeAt(i - 1), term.charCodeAt(i)));
  return bits;
}

interface Prepared {
  // The originals, compared by value, say whether the copies below are still current.
  title: string;
  tags: readonly string[];
  text: string;
  lowTitle: string;
  lowTags: string;
  lowText: string;
  filter: Uint32Array;
}

function sameTags(a: readonly string[], b: readonly string[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function prepare(doc: SearchDoc): Prepared {
  const lowTitle = doc.title.toLowerCase();
  const lowTags = doc.tags.join(' ').toLowerCase();
  const lowText = doc.text.toLowerCase();
  const filter = new Uint32Array(FILTER_WORDS);
  fillFilter(filter, lowTitle);
  fillFilter(filter, lowTags);
  fillFilter(filter, lowText);
  return { title: doc.title, tags: [...doc.tags], text: doc.text, lowTitle, lowTags, lowText, filter };
}

function passesFilter(filter: Uint32Array, bits: readonly number[]): boolean {
  for (const bit of bits) if ((filter[bit >>> 5]! & (1 << (bit & 31))) === 0) return false;
  return true;
}

/**
 * Every later query whose terms each contain one of the earlier query's terms matches only
 * documents the earlier one matched (typing a word narrows), so its candidates are those matches.
 */
function narrows(previous: readonly string[], next: readonly string[]): boolean {
  return previous.every((old) => next.some((term) => term.includes(old)));
}

export interface SearchOptions {
  limit?: number;
  /** Applied before the limit, so a filtered search never loses matches behind it. */
  accept?: (doc: SearchDoc) => boolean;
}

interface Matches {
  matched: Uint8Array;
  scores: Int32Array;
  firsts: Int32Array;
  maxScore: number;
  total: number;
}

interface LastQuery {
  docs: readonly SearchDoc[];
  terms: string[];
  accept: SearchOptions['accept'];
  /** 1 at the position of every document the query matched. */
  matched: Uint8Array;
}

/**
 * Search over documents that change little between queries (the notes of a space). Results are
 * exactly those of `search` over the same documents in the same order. A documents array must not
 * be changed after it was searched: a changed collection is a new array.
 */
export class SearchCache {
  private prepared = new Map<string, Prepared>();
  private aligned: { docs: readonly SearchDoc[]; entries: Prepared[] } | null = null;
  private last: LastQuery | null = null;

  private entry(doc: SearchDoc): Prepared {
    let entry = this.prepared.get(doc.id);
    if (!entry || entry.text !== doc.text || entry.title !== doc.title || !sameTags(entry.tags, doc.tags)) {
      entry = prepare(doc);
      this.prepared.set(doc.id, entry);
    }
    return entry;
  }

  /** The prepared copies in the order of `docs`, looked up once per documents array. */
  private entriesFor(docs: readonly SearchDoc[]): Prepared[] {
    if (this.aligned && this.aligned.docs === docs) return this.aligned.entries;
    const entries = docs.map((doc) => this.entry(doc));
    this.aligned = { docs, entries };
    return entries;
  }

  /**
   * Prepares the copies of up to `count` documents from `start` ahead of any search, and returns
   * where to go on (`docs.length` when done): a first search then finds them ready.
   */
  prepareAhead(docs: readonly SearchDoc[], start: number, count: number): number {
    const end = Math.min(docs.length, start + count);
    for (let order = start; order < end; order++) this.entry(docs[order]!);
    return end;
  }

  /** Forgets copies of documents that are gone; the next search would re-prepare them anyway. */
  prune(keep: Iterable<string>): void {
    const alive = new Set(keep);
    for (const id of this.prepared.keys()) if (!alive.has(id)) this.prepared.delete(id);
    this.aligned = null;
    this.last = null;
  }

  search(docs: readonly SearchDoc[], query: string, options: SearchOptions = {}): SearchHit[] {
    const limit = options.limit ?? DEFAULT_SEARCH_LIMIT;
    const found = this.match(docs, query, options.accept);
    if (!found) return [];
    const { matched, scores, firsts, maxScore } = found;
    // Scores are small integers: walking them from the highest keeps the input order on ties.
    const hits: SearchHit[] = [];
    const wanted = Math.max(0, limit);
    for (let score = maxScore; score > 0 && hits.length < wanted; score--) {
      for (let order = 0; order < docs.length && hits.length < wanted; order++) {
        if (matched[order] === 1 && scores[order] === score) {
          const doc = docs[order]!;
          hits.push({ id: doc.id, score, snippet: snippetAt(doc.text, firsts[order]!) });
        }
      }
    }
    return hits;
  }

  /** The ids of every document `search` would find with no limit, in the order of `docs`, unscored. */
  ids(docs: readonly SearchDoc[], query: string): string[] {
    const found = this.match(docs, query, undefined);
    if (!found) return [];
    const ids: string[] = [];
    for (let order = 0; order < docs.length; order++) if (found.matched[order] === 1) ids.push(docs[order]!.id);
    return ids;
  }

  /** Prepares the copies of `docs` ahead of a search, so the first query costs what later ones do. */
  prepare(docs: readonly SearchDoc[]): void {
    this.entriesFor(docs);
  }

  /** How many documents `search` would find with no limit, without cutting a snippet for each. */
  count(docs: readonly SearchDoc[], query: string, accept?: SearchOptions['accept']): number {
    return this.match(docs, query, accept)?.total ?? 0;
  }

  private match(docs: readonly SearchDoc[], query: string, accept: SearchOptions['accept']): Matches | null {
    const terms = tokenize(query);
    if (terms.length === 0) return null;
    const entries = this.entriesFor(docs);
    const previous = this.last;
    const narrowed =
      previous !== null && previous.docs === docs && previous.accept === accept && narrows(previous.terms, terms)
        ? previous.matched
        : null;
    const bits = terms.map(termBits);
    const matched = new Uint8Array(docs.length);
    const scores = new Int32Array(docs.length);
    const firsts = new Int32Array(docs.length);
    let maxScore = 0;
    let total = 0;
    for (let order = 0; order < docs.length; order++) {
      if (narrowed && narrowed[order] === 0) continue;
      if (accept && !accept(docs[order]!)) continue;
      const entry = entries[order]!;
      let possible = true;
      for (const termBitsOf of bits) {
        if (!passesFilter(entry.filter, termBitsOf)) {
          possible = false;
          break;
        }
      }
      if (!possible) continue;
      // The scoring of `search`, written out to allocate nothing per document.
      let score = 0;
      let first = -1;
      for (const term of terms) {
        const inTitle = entry.lowTitle.includes(term);
        const inTags = entry.lowTags.includes(term);
        const at = entry.lowText.indexOf(term);
        if (!inTitle && !inTags && at < 0) {
          score = -1;
          break;
        }
        if (inTitle) score += 10;
        if (inTags) score += 5;
        if (at >= 0) {
          score += 1;
          if (first < 0 || at < first) first = at;
        }
      }
      if (score < 0) continue;
      matched[order] = 1;
      total++;
      scores[order] = score;
      firsts[order] = first;
      if (score > maxScore) maxScore = score;
    }
    this.last = { docs, terms, accept, matched };
    return { matched, scores, firsts, maxScore, total };
  }
}
