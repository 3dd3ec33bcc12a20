// The three orders of the notes list, pinned notes always first in their own manual order.
import type { NoteMeta } from '../../../core/model';
import { compareIds } from '../../../core/order';
import type { TranslationKey } from '../../i18n';
import { readDevicePreference, writeDevicePreference } from '../../devicePreference';

export type NoteSort = 'updated' | 'created' | 'title';

export const NOTE_SORTS: readonly NoteSort[] = ['updated', 'created', 'title'];

export const NOTE_SORT_LABELS: Readonly<Record<NoteSort, TranslationKey>> = {
  updated: 'recently-edited',
  created: 'recently-created',
  title: 'alphabetical',
};

export const NOTE_SORT_KEY = 'zeku:noteSort';

/** Anything but the two other orders reads as the default. */
export function parseNoteSort(value: string | null): NoteSort {
  return value === 'created' || value === 'title' ? value : 'updated';
}

export function readNoteSort(): NoteSort {
  return parseNoteSort(readDevicePreference(NOTE_SORT_KEY));
}

export function writeNoteSort(sort: NoteSort): void {
  writeDevicePreference(NOTE_SORT_KEY, sort);
}

type SortableNote = Pick<NoteMeta, 'id' | 'title' | 'created' | 'updated' | 'pinned' | 'pinOrder'>;

// Russian collation at base sensitivity: case and accents ignored, "2" before "10".
const titleCollator = new Intl.Collator('ru', { sensitivity: 'base', numeric: true });

const newerIdFirst = (a: SortableNote, b: SortableNote): number => compareIds(b.id, a.id);

function byTitle(a: SortableNote, b: SortableNote): number {
  const left = a.title.trim();
  const right = b.title.trim();
  // A blank title sorts after every real one.
  if (left === '' || right === '') return (left === '' ? 1 : 0) - (right === '' ? 1 : 0);
  return titleCollator.compare(left, right);
}

const ORDERS: Readonly<Record<NoteSort, (a: SortableNote, b: SortableNote) => number>> = {
  updated: (a, b) => (a.updated < b.updated ? 1 : a.updated > b.updated ? -1 : 0),
  created: (a, b) => (a.created < b.created ? 1 : a.created > b.created ? -1 : 0),
  title: byTitle,
};

/** Pinned notes first by their pin order, whatever the chosen order; ties always newest id first. */
export function sortNotes<T extends SortableNote>(notes: readonly T[], sort: NoteSort): T[] {
  const pinned: T[] = [];
  const rest: T[] = [];
  for (const note of notes) (note.pinned === true ? pinned : rest).push(note);
  pinned.sort((a, b) => (a.pinOrder ?? 0) - (b.pinOrder ?? 0) || newerIdFirst(a, b));
  const order = ORDERS[sort];
  rest.sort((a, b) => order(a, b) || newerIdFirst(a, b));
  return pinned.concat(rest);
}
