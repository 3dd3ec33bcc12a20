// Creating a note that starts with text: the body is written through the store, so it is saved
// like any typing, and the title and index follow before the note is handed back.
import type { Id } from '../../core/ids';
import { LOCAL_ORIGIN } from '../../core/document';
import { syncNoteMeta } from '../noteMeta';
import { closeNoteBody, openNoteBody, workspace } from '../store';

export async function createNoteWithBody(body: string, tags?: string[]): Promise<Id> {
  const note = workspace.createNote(tags ? { tags } : {});
  const opened = openNoteBody(note.id);
  try {
    await opened.loaded;
    opened.text.doc?.transact(() => opened.text.insert(0, body), LOCAL_ORIGIN);
    await syncNoteMeta(note.id, opened.text.toString());
    await opened.durable();
  } finally {
    await closeNoteBody(note.id);
  }
  return note.id;
}
