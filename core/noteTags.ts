import type { WorkspaceDoc } from './document';
import { listNotes, updateNote } from './notes';
import { renameTagInList, tagMatches } from './tags';

/** True when `tag` equals `root` or lies under it. */
export function tagIsUnder(tag: string, root: string): boolean {
  return tagMatches(tag, root);
}

export function tagsOf(note: { tags?: readonly string[] }): readonly string[] {
  return Array.isArray(note.tags) ? note.tags : [];
}

function sameList(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((tag, i) => tag === b[i]);
}

/**
 * Rewrites every note's tags with `change`, skipping notes whose list stays the same. One
 * transaction: the tag tree never shows a half-renamed branch.
 */
function rewriteTags(ws: WorkspaceDoc, change: (tags: readonly string[]) => string[]): number {
  return ws.transact(() => {
    let changed = 0;
    for (const note of listNotes(ws)) {
      const before = tagsOf(note);
      const after = change(before);
      if (sameList(before, after)) continue;
      updateNote(ws, note.id, { tags: after });
      changed++;
    }
    return changed;
  });
}

/** Renames or moves a tag branch on every note; returns the number of notes changed. */
export function renameTagPath(ws: WorkspaceDoc, from: string, to: string): number {
  if (from === '' || to === '' || from === to) return 0;
  return rewriteTags(ws, (tags) => renameTagInList(tags, from, to));
}

/** Removes a tag and its whole branch from every note. */
export function removeTagPath(ws: WorkspaceDoc, path: string): number {
  if (path === '') return 0;
  return rewriteTags(ws, (tags) => tags.filter((tag) => !tagIsUnder(tag, path)));
}
