// Note actions shared by the list's rows and menus.
import type { Id } from '../../../core/ids';
import { removeText } from '../../search';
import { deleteNoteBodyData, workspace } from '../../store';

/**
 * Removes a note from the trash for good: its record, its body's database and its index entry.
 * The record goes first, so the note disappears at once even if a storage step fails later.
 */
export async function deleteNotePermanently(id: Id): Promise<void> {
  workspace.purgeNote(id);
  await Promise.allSettled([deleteNoteBodyData(id), removeText(id)]);
}

/** Leaves the trash and the archive: back in the active list. */
export function restoreToActive(id: Id): void {
  workspace.transact(() => {
    workspace.restoreNote(id);
    workspace.unarchiveNote(id);
  });
}

/** Out of the archive into the trash (clearing the archive flag, so a restore brings it back active). */
export function moveNoteToTrash(id: Id): void {
  workspace.transact(() => {
    workspace.unarchiveNote(id);
    workspace.trashNote(id);
  });
}
