// Note versions: recorded automatically while a note is edited, saved by hand with a name, read back
// and restored. A restore is an ordinary edit of the body, never a replacement of its document, so
// the history goes on and other devices keep a document with a common past.
import type * as Y from 'yjs';
import type { Id } from '../core/ids';
import type { NoteVersion } from '../core/model';
import { encodeSnapshot, textAtSnapshot } from '../core/noteSnapshots';
import { replaceSharedText } from '../core/taskMarkdown';
import { tr } from './i18n';
import { syncNoteMeta } from './noteMeta';
import { withNoteBody, workspace } from './store';

/** One automatic version a minute at most: one per keystroke would turn the list into noise. */
export const AUTO_VERSION_INTERVAL_MS = 60_000;
/** Unnamed versions kept per note; named ones are never evicted by the count. */
export const VERSION_LIMIT = 200;

function attachedDoc(text: Y.Text): Y.Doc {
  if (!text.doc) throw new Error('the-note-body-is-not-attached-to-a-document');
  return text.doc;
}

/** The note's versions, newest first. */
export function listNoteVersions(noteId: Id): NoteVersion[] {
  return workspace.noteVersions(noteId).reverse();
}

/** Saves the body's current state as a version; a blank name gives an automatic one. */
export function saveNoteVersion(noteId: Id, name: string = ''): Promise<NoteVersion | undefined> {
  return withNoteBody(noteId, (text) => workspace.addNoteVersion(noteId, encodeSnapshot(attachedDoc(text)), name.trim(), VERSION_LIMIT));
}

/** Names a version (a blank name makes it automatic again); false when it no longer exists. */
export function nameNoteVersion(noteId: Id, versionId: Id, name: string): boolean {
  return workspace.labelNoteVersion(noteId, versionId, name.trim());
}

/** The note's text at the version's moment. */
export function readNoteVersionText(noteId: Id, version: NoteVersion): Promise<string> {
  return withNoteBody(noteId, (text) => textAtSnapshot(attachedDoc(text), version.snapshot));
}

/**
 * Returns the note to the version's text. What was there before is saved first as a version named
 * "Before restore", and only the differing middle of the text is rewritten (never splitting a
 * surrogate pair), so text around it keeps its identity and edits made elsewhere merge.
 */
export function restoreNoteVersion(noteId: Id, version: NoteVersion): Promise<void> {
  return withNoteBody(noteId, async (text) => {
    const doc = attachedDoc(text);
    const past = textAtSnapshot(doc, version.snapshot);
    workspace.addNoteVersion(noteId, encodeSnapshot(doc), tr('before-restore'), VERSION_LIMIT);
    replaceSharedText(text, past);
    // Title, modification time and index entry follow while the lease still holds the body.
    await syncNoteMeta(noteId, text.toString());
  });
}

/**
 * Records automatic versions of the open note: at most one a minute while it changes, and one more
 * when watching stops (the end of a visit). Loading the stored body is not an edit and counts for
 * nothing; a visit without a change records nothing. Returns the function that stops watching.
 */
export function watchNoteForVersions(noteId: Id): () => void {
  let stopped = false;
  let finish: (() => void) | null = null;
  void withNoteBody(noteId, (text) => {
    if (stopped) return;
    const doc = attachedDoc(text);
    let lastAt = Date.now();
    let lastText = text.toString();
    let timer: ReturnType<typeof setTimeout> | null = null;
    const save = () => {
      if (timer) clearTimeout(timer);
      timer = null;
      const now = text.toString();
      if (now === lastText || !workspace.getNote(noteId)) return;
      lastAt = Date.now();
      lastText = now;
      workspace.addNoteVersion(noteId, encodeSnapshot(doc), undefined, VERSION_LIMIT);
    };
    const onChange = () => {
      if (Date.now() - lastAt >= AUTO_VERSION_INTERVAL_MS) save();
      else timer ??= setTimeout(save, AUTO_VERSION_INTERVAL_MS - (Date.now() - lastAt));
    };
    text.observe(onChange);
    // The lease holds the body until watching stops, so the last save still reads a loaded body.
    return new Promise<void>((resolve) => {
      finish = () => {
        text.unobserve(onChange);
        save();
        resolve();
      };
    });
  }).catch(() => undefined);
  return () => {
    if (stopped) return;
    stopped = true;
    finish?.();
  };
}
