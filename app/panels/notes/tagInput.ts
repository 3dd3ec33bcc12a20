// The tag bar's input rules: cleaning what was typed, the depth limit, suggestions and the
// highlight moved by the arrow keys.
import { isTagPathWithinDepth } from '../../../core/tags';

export const SUGGESTION_LIMIT = 8;

/** Trimmed, runs of "/" collapsed, no leading or trailing "/". */
export function normalizeTagInput(text: string): string {
  return text.trim().replace(/\/+/g, '/').replace(/^\//, '').replace(/\/$/, '').trim();
}

export type TagAddition = { kind: 'clear' } | { kind: 'too-deep' } | { kind: 'add'; tag: string };

/** What adding the typed text does: nothing but clearing, a refusal that keeps the text, or a new tag. */
export function tagAddition(noteTags: readonly string[], typed: string): TagAddition {
  const tag = normalizeTagInput(typed);
  if (tag === '' || noteTags.includes(tag)) return { kind: 'clear' };
  if (!isTagPathWithinDepth(tag)) return { kind: 'too-deep' };
  return { kind: 'add', tag };
}

/** Every tag used on any note, once each, in plain code-unit order. */
export function usedTags(tagLists: Iterable<readonly string[]>): string[] {
  const all = new Set<string>();
  for (const tags of tagLists) for (const tag of tags) all.add(tag);
  return [...all].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

export function tagSuggestions(used: readonly string[], typed: string, noteTags: readonly string[]): string[] {
  const wanted = typed.trim().toLowerCase();
  if (wanted === '') return [];
  const out: string[] = [];
  for (const tag of used) {
    if (out.length === SUGGESTION_LIMIT) break;
    if (tag.toLowerCase().includes(wanted) && !noteTags.includes(tag)) out.push(tag);
  }
  return out;
}

/**
 * The highlight after Down (+1) or Up (−1): −1 is "none", and the walk goes none, first … last,
 * none, around.
 */
export function moveHighlight(current: number, count: number, step: 1 | -1): number {
  if (count === 0) return -1;
  const positions = count + 1;
  return ((current + 1 + step + positions) % positions) - 1;
}

/** A chip's label: the last segment, with its immediate parent segment shown dimmed before it. */
export function tagChipParts(tag: string): { parent: string | null; name: string } {
  const segments = tag.split('/');
  const name = segments[segments.length - 1] ?? tag;
  return { parent: segments.length > 1 ? (segments[segments.length - 2] ?? null) : null, name };
}
