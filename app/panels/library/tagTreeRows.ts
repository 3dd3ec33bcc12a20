// The library's tag tree as rows on screen: which branches are open, renaming a segment in place,
// and whether a branch may be dropped somewhere.
import { canMoveTag, tagPathDepth, type TagNode } from '../../../core/tags';

export interface TagRow {
  node: TagNode;
  depth: number;
  open: boolean;
}

/** The rows in view: a child shows only while every ancestor is open. */
export function visibleTagRows(roots: readonly TagNode[], expanded: ReadonlySet<string>): TagRow[] {
  const rows: TagRow[] = [];
  const walk = (nodes: readonly TagNode[], depth: number): void => {
    for (const node of nodes) {
      const open = node.children.length > 0 && expanded.has(node.path);
      rows.push({ node, depth, open });
      if (open) walk(node.children, depth + 1);
    }
  };
  walk(roots, 0);
  return rows;
}

export function tagRowIndent(depth: number): number {
  return 2 + 14 * depth;
}

function branches(nodes: readonly TagNode[], out: string[] = []): string[] {
  for (const node of nodes) {
    if (node.children.length > 0) {
      out.push(node.path);
      branches(node.children, out);
    }
  }
  return out;
}

export function hasBranches(roots: readonly TagNode[]): boolean {
  return roots.some((node) => node.children.length > 0);
}

/** Collapses everything when any branch is open, otherwise opens them all. */
export function toggleAllBranches(roots: readonly TagNode[], expanded: ReadonlySet<string>): Set<string> {
  const all = branches(roots);
  return all.some((path) => expanded.has(path)) ? new Set() : new Set(all);
}

export function anyBranchOpen(roots: readonly TagNode[], expanded: ReadonlySet<string>): boolean {
  return branches(roots).some((path) => expanded.has(path));
}

/**
 * The new path of a segment renamed in place, or null when nothing changes. A "/" typed into the
 * name becomes a space: a new level is made by dragging, where it is seen.
 */
export function renamedTagPath(path: string, typedName: string): string | null {
  const name = typedName.trim().replaceAll('/', ' ').trim();
  if (name === '') return null;
  const slash = path.lastIndexOf('/');
  const renamed = slash < 0 ? name : `${path.slice(0, slash + 1)}${name}`;
  return renamed === path ? null : renamed;
}

export function findTagNode(roots: readonly TagNode[], path: string): TagNode | null {
  for (const node of roots) {
    if (node.path === path) return node;
    if (path.startsWith(node.path + '/')) return findTagNode(node.children, path);
  }
  return null;
}

/** The deepest path stored inside a branch (the branch itself when it has no children). */
export function deepestTagPath(node: TagNode): string {
  let deepest = node.path;
  for (const child of node.children) {
    const candidate = deepestTagPath(child);
    if (tagPathDepth(candidate) > tagPathDepth(deepest)) deepest = candidate;
  }
  return deepest;
}

/** Whether a dragged branch may go under `parent` (null: to the top level); reserved roots never move. */
export function canDropTag(roots: readonly TagNode[], from: string, parent: string | null, isReserved: (path: string) => boolean): boolean {
  if (isReserved(from)) return false;
  const node = findTagNode(roots, from);
  return canMoveTag(from, parent, node ? deepestTagPath(node) : from);
}
