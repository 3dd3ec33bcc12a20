// The entries of the wiki-link and template choosers: a title and the beginning of the text, so
// that notes of the same name can be told apart.
import type { NoteMeta } from '../../../core/model';
import { notePreview } from '../notes/notePreview';

export interface ChooserEntry {
  id: string;
  /** As stored; the view shows "Untitled" when blank. */
  title: string;
  /** Empty for an empty note (the view says so). */
  preview: string;
}

/** One entry per note that still exists, in the order given. */
export function chooserEntries(
  ids: readonly string[],
  note: (id: string) => NoteMeta | undefined,
  text: (id: string) => string,
  isDeck: (note: NoteMeta) => boolean,
): ChooserEntry[] {
  const entries: ChooserEntry[] = [];
  for (const id of ids) {
    const meta = note(id);
    if (!meta) continue;
    entries.push({ id, title: meta.title, preview: notePreview(text(id), meta.title, undefined, isDeck(meta)) });
  }
  return entries;
}
