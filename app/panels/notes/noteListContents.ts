// What the notes list shows: the filtered notes in the chosen order, or, while a query is entered,
// the search hits inside the filter in relevance order, and the number of matching tasks.
import type { NoteMeta } from '../../../core/model';
import type { SearchDoc, SearchHit, SearchOptions } from '../../../core/search';
import { snippetWithoutTitle } from '../../searchSnippet';
import { noteMatchesFilter, type NoteFilter } from './noteFilter';

export interface NoteListRow {
  note: NoteMeta;
  /** The search hit's snippet without the title; absent without a query (the row shows the preview). */
  snippet?: string;
}

export interface NoteListContents {
  rows: NoteListRow[];
  searching: boolean;
  /** Matching live tasks while a query is entered; 0 otherwise. */
  taskMatches: number;
}

/** Searches the notes: the filter given as `accept` is applied before the limit. */
export type NoteSearch = (query: string, options: SearchOptions) => SearchHit[];

export function isBlankQuery(query: string): boolean {
  return query.trim() === '';
}

/**
 * The accepting function for one filter over one set of notes. Kept for as long as both stay the
 * same, so the search can narrow from the previous keystroke's matches.
 */
export function filterAcceptor(notes: readonly NoteMeta[], filter: NoteFilter): (doc: SearchDoc) => boolean {
  const allowed = new Set<string>();
  for (const note of notes) if (noteMatchesFilter(note, filter)) allowed.add(note.id);
  return (doc) => allowed.has(doc.id);
}

export interface NoteListInput {
  /** Every note, already in the chosen order (`sortNotes`): a filter switch then only filters. */
  sorted: readonly NoteMeta[];
  filter: NoteFilter;
  query: string;
  searchNotes: NoteSearch;
  accept: (doc: SearchDoc) => boolean;
  /** How many live tasks match a query (over `tasksAsSearchDocs`, with no limit). */
  countTaskMatches: (query: string) => number;
}

// Made once per list of notes rather than at every keystroke: ten thousand notes make a large map.
const lookups = new WeakMap<readonly NoteMeta[], ReadonlyMap<string, NoteMeta>>();

function notesById(notes: readonly NoteMeta[]): ReadonlyMap<string, NoteMeta> {
  let byId = lookups.get(notes);
  if (!byId) {
    byId = new Map(notes.map((note) => [note.id, note]));
    lookups.set(notes, byId);
  }
  return byId;
}

export function noteListContents(input: NoteListInput): NoteListContents {
  if (isBlankQuery(input.query)) {
    const rows: NoteListRow[] = [];
    for (const note of input.sorted) if (noteMatchesFilter(note, input.filter)) rows.push({ note });
    return { rows, searching: false, taskMatches: 0 };
  }
  const byId = notesById(input.sorted);
  const rows: NoteListRow[] = [];
  // The filter is the context the person works in: the query never leaves it.
  for (const hit of input.searchNotes(input.query, { accept: input.accept })) {
    const note = byId.get(hit.id);
    if (note && noteMatchesFilter(note, input.filter)) rows.push({ note, snippet: snippetWithoutTitle(hit.snippet, note.title) });
  }
  const taskMatches = input.countTaskMatches(input.query);
  return { rows, searching: true, taskMatches };
}
