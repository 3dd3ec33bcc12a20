// Creating a note that starts with text, for the views: the data lifecycle writes the body through
// the store and the index before the note is handed back.
import type { Id } from '../../core/ids';
import { createNoteWithBody as createWithBody } from '../dataLifecycle';

export async function createNoteWithBody(body: string, tags?: string[]): Promise<Id> {
  return (await createWithBody(body, tags ? { tags } : {})).id;
}
