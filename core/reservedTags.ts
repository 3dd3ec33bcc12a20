import type { WorkspaceDoc } from './document';
import type { Id } from './ids';
import type { NoteMeta } from './model';
import { renameTagPath, tagIsUnder, tagsOf } from './noteTags';
import { getNote, isActiveNote, listNotes, updateNote } from './notes';

export type ReservedTagKind = 'cards' | 'templates';

export const RESERVED_TAG_DEFAULTS: Readonly<Record<ReservedTagKind, string>> = {
  cards: 'cards',
  templates: 'templates',
};

const RESERVED_TAG_KINDS = Object.keys(RESERVED_TAG_DEFAULTS) as ReservedTagKind[];

function storedNames(ws: WorkspaceDoc): Record<string, unknown> {
  const stored = ws.meta.get('reservedTags');
  return stored !== null && typeof stored === 'object' && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
}

/** The current name of a reserved tag; a blank stored name reads as the default. */
export function reservedTag(ws: WorkspaceDoc, kind: ReservedTagKind): string {
  const name = storedNames(ws)[kind];
  return typeof name === 'string' && name.trim() !== '' ? name : RESERVED_TAG_DEFAULTS[kind];
}

export function isReservedTag(ws: WorkspaceDoc, path: string): boolean {
  return RESERVED_TAG_KINDS.some((kind) => reservedTag(ws, kind) === path);
}

/** Renames a reserved tag together with the tags on every note, so they can never disagree. */
export function renameReservedTag(ws: WorkspaceDoc, kind: ReservedTagKind, name: string): boolean {
  const clean = name.trim().replaceAll('/', ' ').trim();
  const current = reservedTag(ws, kind);
  if (clean === '' || clean === current) return false;
  if (isReservedTag(ws, clean)) return false;
  ws.transact(() => {
    renameTagPath(ws, current, clean);
    ws.meta.set('reservedTags', { ...storedNames(ws), [kind]: clean });
  });
  return true;
}

function hasTagUnder(note: { tags?: readonly string[] }, root: string): boolean {
  return tagsOf(note).some((tag) => tagIsUnder(tag, root));
}

export function isDeckNote(ws: WorkspaceDoc, note: { tags?: readonly string[] }): boolean {
  return hasTagUnder(note, reservedTag(ws, 'cards'));
}

export function setNoteDeck(ws: WorkspaceDoc, id: Id, deck: boolean): void {
  const note = getNote(ws, id);
  if (!note || isDeckNote(ws, note) === deck) return;
  const cards = reservedTag(ws, 'cards');
  const tags = deck ? [...tagsOf(note), cards] : tagsOf(note).filter((tag) => !tagIsUnder(tag, cards));
  updateNote(ws, id, { tags });
}

function activeNotesUnder(ws: WorkspaceDoc, root: string): NoteMeta[] {
  return listNotes(ws).filter((note) => isActiveNote(note) && hasTagUnder(note, root));
}

export function deckNotes(ws: WorkspaceDoc): NoteMeta[] {
  return activeNotesUnder(ws, reservedTag(ws, 'cards'));
}

export function templateNotes(ws: WorkspaceDoc): NoteMeta[] {
  return activeNotesUnder(ws, reservedTag(ws, 'templates'));
}
