// The notes list's filter, chosen in the library: exactly one at a time. Kept apart from the list
// so that the shell (which holds the current filter) and the library can use it without the view.
import type { NoteMeta } from '../../../core/model';
import { isActiveNote } from '../../../core/notes';
import { tagMatches } from '../../../core/tags';
import type { TranslationKey } from '../../i18n';

export type NoteFilter =
  | { kind: 'all' }
  | { kind: 'untagged' }
  | { kind: 'tag'; path: string }
  | { kind: 'published' }
  | { kind: 'archive' }
  | { kind: 'trash' };

export const ALL_NOTES: NoteFilter = { kind: 'all' };

type FilterNote = Pick<NoteMeta, 'archived' | 'deletedAt' | 'tags' | 'published'>;

export function noteMatchesFilter(note: FilterNote, filter: NoteFilter): boolean {
  switch (filter.kind) {
    case 'all':
      return isActiveNote(note);
    case 'untagged':
      return isActiveNote(note) && note.tags.length === 0;
    case 'tag':
      return isActiveNote(note) && note.tags.some((tag) => tagMatches(tag, filter.path));
    case 'published':
      return isActiveNote(note) && note.published !== undefined;
    case 'archive':
      return note.archived === true && note.deletedAt === undefined;
    case 'trash':
      return note.deletedAt !== undefined;
  }
}

export function sameFilter(a: NoteFilter, b: NoteFilter): boolean {
  return a.kind === b.kind && (a.kind !== 'tag' || a.path === (b as { path: string }).path);
}

/** A filter on a renamed or moved branch follows it, so the list does not turn empty. */
export function filterAfterTagRename(filter: NoteFilter, from: string, to: string): NoteFilter {
  if (filter.kind !== 'tag' || !tagMatches(filter.path, from)) return filter;
  return { kind: 'tag', path: to + filter.path.slice(from.length) };
}

/** A filter on a deleted branch falls back to every note. */
export function filterAfterTagDelete(filter: NoteFilter, path: string): NoteFilter {
  return filter.kind === 'tag' && tagMatches(filter.path, path) ? ALL_NOTES : filter;
}

/** The filter's name as the narrow header shows it: a tag shows its path. */
export function filterName(filter: NoteFilter, tr: (key: TranslationKey) => string): string {
  switch (filter.kind) {
    case 'all':
      return tr('all-notes');
    case 'untagged':
      return tr('untagged');
    case 'tag':
      return filter.path;
    case 'published':
      return tr('published');
    case 'archive':
      return tr('archive');
    case 'trash':
      return tr('trash');
  }
}

export function emptyListMessage(filter: NoteFilter, searching: boolean): TranslationKey {
  if (searching) return 'nothing-found';
  switch (filter.kind) {
    case 'trash':
      return 'trash-is-empty';
    case 'archive':
      return 'archive-is-empty';
    case 'published':
      return 'no-published-notes-yet';
    case 'tag':
      return 'no-notes-with-this-tag';
    default:
      return 'nothing-here-yet-create-your-first-note';
  }
}
