// The application's view of the link index and of the title table, over the active notes only (a
// link to a discarded note must not look alive). Both are cached and rebuilt only when something
// they depend on moved; subscribers hear of a change once per turn, so a burst of remote changes
// costs one rebuild when the view next reads.
import { useSyncExternalStore } from 'react';
import type { Id } from '../core/ids';
import { buildTitleTable, LinkIndexCache, normalizeLinkTarget, type LinkIndex, type LinkSource, type WikiLink } from '../core/links';
import type { NoteMeta } from '../core/model';
import { isActiveNote } from '../core/notes';
import { titleText } from '../core/tags';
import { indexedText, indexedTextVersion, subscribeIndexedText } from './search';
import { workspace } from './store';

let version = 0;
const subscribers = new Set<() => void>();
let notifyScheduled = false;

function raise(): void {
  version++;
  if (notifyScheduled) return;
  notifyScheduled = true;
  setTimeout(() => {
    notifyScheduled = false;
    for (const subscriber of [...subscribers]) subscriber();
  }, 0);
}

workspace.doc.on('afterTransaction', raise);
subscribeIndexedText(raise);

/** Titles and states live in the notes map: the active notes are read again only when it changed. */
let activeCache: { version: number; notes: NoteMeta[] } | null = null;
let notesVersion = 0;
workspace.notes.observeDeep(() => {
  notesVersion++;
});

function activeNotes(): NoteMeta[] {
  if (activeCache && activeCache.version === notesVersion) return activeCache.notes;
  const notes = workspace.listNotes().filter(isActiveNote);
  activeCache = { version: notesVersion, notes };
  return notes;
}

const linkCache = new LinkIndexCache();
let indexCache: { version: number; text: number; index: LinkIndex } | null = null;

export function getLinkIndex(): LinkIndex {
  const text = indexedTextVersion();
  if (indexCache && indexCache.version === version && indexCache.text === text) return indexCache.index;
  const sources: LinkSource[] = activeNotes().map((note) => ({ id: note.id, title: note.title, text: indexedText(note.id) }));
  const index = linkCache.build(sources);
  indexCache = { version, text, index };
  return index;
}

/** The links of a note's text as its editor keeps them, so that the index need not parse that text. */
export function primeNoteLinks(id: Id, text: string, links: readonly WikiLink[]): void {
  linkCache.prime(id, text, links);
}

/** How many times the index was rebuilt in this run (for measurements and tests). */
export function linkIndexRebuilds(): number {
  return linkCache.rebuilds;
}

function subscribe(listener: () => void): () => void {
  subscribers.add(listener);
  return () => subscribers.delete(listener);
}

/** The index as a subscription: the view redraws when it may have changed. */
export function useLinkIndex(): LinkIndex {
  return useSyncExternalStore(subscribe, getLinkIndex, getLinkIndex);
}

export function subscribeLinkIndex(listener: () => void): () => void {
  return subscribe(listener);
}

let titleCache: { version: number; table: Map<string, Id[]>; notes: NoteMeta[] } | null = null;

function titles(): { table: Map<string, Id[]>; notes: NoteMeta[] } {
  if (titleCache && titleCache.version === notesVersion) return titleCache;
  const notes = activeNotes();
  titleCache = { version: notesVersion, table: buildTitleTable(notes), notes };
  return titleCache;
}

/** Active notes whose title has the link's match key, newest first; none for an empty key. */
export function resolveTitleCandidates(target: string): Id[] {
  const key = normalizeLinkTarget(target);
  if (key === '') return [];
  return [...(titles().table.get(key) ?? [])];
}

/** Titles offered after "[[", as a title reads, without blanks and without the excluded note. */
export function completionTitles(exclude?: Id): { id: Id; title: string }[] {
  const out: { id: Id; title: string }[] = [];
  for (const note of titles().notes) {
    if (note.id === exclude) continue;
    const title = titleText(note.title);
    if (title !== '') out.push({ id: note.id, title });
  }
  return out;
}
