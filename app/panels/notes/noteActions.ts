// Note actions shared by the list's rows and menus.
import type { Id } from '../../../core/ids';
import { purgeNoteCompletely } from '../../dataLifecycle';
import { workspace } from '../../store';

/**
 * Removes a note from the trash for good, everywhere it lives: its publication, record, body and
 * index entry. The record goes before the storage steps, so the note leaves the list at once even
 * when one of them fails.
 */
export async function deleteNotePermanently(id: Id): Promise<void> {
  await purgeNoteCompletely(id).catch(() => false);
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
