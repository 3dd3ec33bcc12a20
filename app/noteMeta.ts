// Brings a note's derived data (title, modification time, index entry) up to date after an edit.
// No editor or DOM here: task toggles, card reviews and restores call it too.
import type { Id } from '../core/ids';
import { extractTitle } from '../core/tags';
import { indexedText, putText } from './search';
import { noteBodyLoaded, workspace } from './store';

/**
 * Does nothing for a missing note or an unloaded body: a body that has not loaded reads as empty,
 * and deriving from it would blank the title of a note whose text is intact on disk.
 */
export function syncNoteMeta(noteId: Id, text: string): Promise<void> {
  const note = workspace.getNote(noteId);
  if (!note || !noteBodyLoaded(noteId)) return Promise.resolve();
  const textChanged = indexedText(noteId) !== text;
  const stored = putText(noteId, text);
  const title = extractTitle(text);
  // Opening and closing a note without a change leaves its modification time alone.
  if (title !== note.title) workspace.updateNote(noteId, { title });
  else if (textChanged) workspace.updateNote(noteId, {});
  return stored;
}
