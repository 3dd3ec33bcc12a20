import { splitFrontmatter, type Frontmatter } from './frontmatter';
import { extractTitle } from './title';

export { splitFrontmatter, serializeFrontmatter } from './frontmatter';
export type { Frontmatter, FrontmatterValue, FrontmatterEntries, SplitNote } from './frontmatter';
export { extractTitle, titleText, TITLE_LIMIT } from './title';

/** One classifier and one child: the deepest tag that may be created. */
export const MAX_TAG_DEPTH = 2;

export interface ParsedNote {
  frontmatter: Frontmatter;
  body: string;
  tags: string[];
  title: string;
}

export interface TagNode {
  path: string;
  name: string;
  children: TagNode[];
  count: number;
}

function frontmatterTags(value: unknown): string[] {
  if (Array.isArray(value)) return value.map(String).filter((tag) => tag !== '');
  if (typeof value === 'string') return value.split(/[\s,]+/).filter((tag) => tag !== '');
  return [];
}

/** What the workspace stores about a Markdown source: tags only from the frontmatter, never the body. */
export function parseNote(source: string): ParsedNote {
  const { frontmatter, body } = splitFrontmatter(source);
  return { frontmatter, body, tags: frontmatterTags(frontmatter['tags']), title: extractTitle(body) };
}

export function tagPathDepth(path: string): number {
  return path.split('/').filter((segment) => segment !== '').length;
}

export function isTagPathWithinDepth(path: string): boolean {
  return tagPathDepth(path) <= MAX_TAG_DEPTH;
}

/** True when the tag is the filter or lies under it; matching stops at segment boundaries. */
export function tagMatches(tag: string, filter: string): boolean {
  return tag === filter || tag.startsWith(filter + '/');
}

/**
 * The tag tree shown by the tags panel. `always` paths appear even when no note carries them and
 * follow the user's own roots in the order given; `locale` is the user's language for sorting.
 */
export function buildTagTree(
  tagLists: ReadonlyArray<readonly string[]>,
  always: readonly string[] = [],
  locale?: string,
): TagNode[] {
  const index = new Map<string, TagNode>();
  const roots: TagNode[] = [];
  const ensure = (path: string): TagNode => {
    const known = index.get(path);
    if (known) return known;
    const slash = path.lastIndexOf('/');
    const node: TagNode = { path, name: slash < 0 ? path : path.slice(slash + 1), children: [], count: 0 };
    index.set(path, node);
    if (slash < 0) roots.push(node);
    else ensure(path.slice(0, slash)).children.push(node);
    return node;
  };
  for (const tags of tagLists) {
    const counted = new Set<string>();
    for (const tag of tags) {
      const segments = tag.split('/');
      for (let i = 1; i <= segments.length; i++) {
        const path = segments.slice(0, i).join('/');
        const node = ensure(path);
        if (!counted.has(path)) {
          counted.add(path);
          node.count++;
        }
      }
    }
  }
  for (const path of always) ensure(path);
  const collator = new Intl.Collator(locale);
  const sortLevel = (nodes: TagNode[]): void => {
    nodes.sort((a, b) => collator.compare(a.name, b.name));
    for (const node of nodes) sortLevel(node.children);
  };
  sortLevel(roots);
  const rank = (node: TagNode): number => always.indexOf(node.path);
  // Array.prototype.sort is stable: the user's roots keep their alphabetical order.
  return roots.sort((a, b) => rank(a) - rank(b));
}

/** Renames or moves a whole branch within one note's tags; a merge keeps one copy of each tag. */
export function renameTagInList(tags: readonly string[], from: string, to: string): string[] {
  const renamed = tags.map((tag) => (tagMatches(tag, from) ? to + tag.slice(from.length) : tag));
  return [...new Set(renamed)];
}

function parentPath(path: string): string | null {
  const slash = path.lastIndexOf('/');
  return slash < 0 ? null : path.slice(0, slash);
}

/** Whether the branch `from` may move under `parent` (null: to the top level) without growing too deep. */
export function canMoveTag(from: string, parent: string | null, deepest: string = from): boolean {
  if (parent === null) return from.includes('/');
  if (tagPathDepth(parent) + 1 + (tagPathDepth(deepest) - tagPathDepth(from)) > MAX_TAG_DEPTH) return false;
  if (tagMatches(parent, from)) return false;
  return parentPath(from) !== parent;
}

export function movedTagPath(from: string, parent: string | null): string {
  const slash = from.lastIndexOf('/');
  const name = slash < 0 ? from : from.slice(slash + 1);
  return parent === null ? name : `${parent}/${name}`;
}
