// What dropping a note on a place does. The library's places set the whole state of the note (a
// note from the trash dropped on the archive must leave the trash, or it would vanish from both).
import type { Id } from '../../../core/ids';
import { isActiveNote } from '../../../core/notes';
import type { Workspace } from '../../../core/workspace';

/** A drop place: `all`, `archive`, `trash`, or `tag:` and a path. */
export type NoteZone = string;

export function acceptsNote(workspace: Workspace, noteId: Id, zone: NoteZone): boolean {
  const note = workspace.getNote(noteId);
  if (!note) return false;
  if (zone === 'all' || zone === 'archive' || zone === 'trash') return true;
  return zone.startsWith('tag:') && isActiveNote(note);
}

/** Applies a drop; returns whether anything was done (a refused drop changes nothing). */
export function dropNoteOnZone(workspace: Workspace, noteId: Id, zone: NoteZone): boolean {
  if (!acceptsNote(workspace, noteId, zone)) return false;
  const note = workspace.getNote(noteId)!;
  workspace.transact(() => {
    if (zone === 'all') {
      workspace.restoreNote(noteId);
      workspace.unarchiveNote(noteId);
    } else if (zone === 'archive') {
      workspace.restoreNote(noteId);
      workspace.archiveNote(noteId);
    } else if (zone === 'trash') {
      workspace.unarchiveNote(noteId);
      workspace.trashNote(noteId);
    } else {
      const tag = zone.slice('tag:'.length);
      if (!note.tags.includes(tag)) workspace.updateNote(noteId, { tags: [...note.tags, tag] });
    }
  });
  return true;
}

/**
 * The title a note dropped on the open note's text links to: its trimmed title, or nothing for the
 * open note itself, a blank title, or a note that is missing, archived or in the trash.
 */
export function linkTitleForEditorDrop(workspace: Workspace, noteId: Id, openNoteId: Id | null): string | null {
  const note = workspace.getNote(noteId);
  if (!note || noteId === openNoteId || !isActiveNote(note)) return null;
  const title = note.title.trim();
  return title === '' ? null : title;
}

/**
 * Moves a pinned note among the pinned ones, before the target or before the pinned note after it
 * (at the end when there is none); `inside` does nothing.
 */
export function dropNoteOnPinned(workspace: Workspace, noteId: Id, targetId: Id, position: 'before' | 'after' | 'inside'): boolean {
  if (position === 'inside' || noteId === targetId) return false;
  const pinned = workspace.pinnedNotes().filter((note) => note.id !== noteId);
  const at = pinned.findIndex((note) => note.id === targetId);
  if (at < 0) return false;
  const before = position === 'before' ? targetId : (pinned[at + 1]?.id ?? null);
  return workspace.movePinnedNote(noteId, before);
}
