import { describe, expect, it } from 'vitest';
import { buildTagTree } from '../../../core/tags';
import { anyBranchOpen, canDropTag, hasBranches, renamedTagPath, tagRowIndent, toggleAllBranches, visibleTagRows } from './tagTreeRows';

const tree = buildTagTree([['work/zeku', 'home'], ['work/clients', 'old/a/b'], ['cards/french']], ['cards', 'templates'], 'en');
const paths = (expanded: string[]) => visibleTagRows(tree, new Set(expanded)).map((r) => `${r.depth}:${r.node.path}${r.open ? '+' : ''}`);

describe('the tag tree rows', () => {
  it('start closed and open branch by branch', () => {
    expect(paths([])).toEqual(['0:home', '0:old', '0:work', '0:cards', '0:templates']);
    expect(paths(['work'])).toEqual(['0:home', '0:old', '0:work+', '1:work/clients', '1:work/zeku', '0:cards', '0:templates']);
    // A child stays hidden while its parent is closed, whatever its own state.
    expect(paths(['old/a'])).toEqual(['0:home', '0:old', '0:work', '0:cards', '0:templates']);
    expect(paths(['old', 'old/a', 'home'])).toEqual(['0:home', '0:old+', '1:old/a+', '2:old/a/b', '0:work', '0:cards', '0:templates']);
  });

  it('expand-all opens every branch; with any open it collapses all', () => {
    const all = toggleAllBranches(tree, new Set());
    expect([...all].sort()).toEqual(['cards', 'old', 'old/a', 'work']);
    expect(anyBranchOpen(tree, all)).toBe(true);
    expect(toggleAllBranches(tree, new Set(['work'])).size).toBe(0);
    expect(hasBranches(buildTagTree([['a', 'b']]))).toBe(false);
    expect(hasBranches(tree)).toBe(true);
  });

  it('indents 2 + 14 px per level', () => {
    expect([0, 1, 2].map(tagRowIndent)).toEqual([2, 16, 30]);
  });

  it.each([
    ['work', ' jobs ', 'jobs'],
    ['work/zeku', 'a/b', 'work/a b'],
    ['work/zeku', ' / zeku2 /', 'work/zeku2'],
    ['work', '  ', null],
    ['work', '/', null],
    ['work/zeku', 'zeku', null],
  ])('renaming %s to %j gives %s', (path, typed, wanted) => {
    expect(renamedTagPath(path, typed)).toBe(wanted);
  });

  const reserved = (path: string) => path === 'cards' || path === 'templates';
  it.each([
    ['work/zeku', null, true],
    ['work', null, false],
    ['home', 'work', true],
    ['work', 'home', false],
    ['old/a', null, true],
    ['home', 'old/a', false],
    ['work/zeku', 'work', false],
    ['work', 'work/zeku', false],
    ['cards', 'work', false],
    ['templates', 'work', false],
    ['home', 'cards', true],
  ] as [string, string | null, boolean][])('dropping %s under %s: %s', (from, parent, allowed) => {
    expect(canDropTag(tree, from, parent, reserved)).toBe(allowed);
  });
});
