import { describe, expect, it } from 'vitest';
import {
  buildTagTree,
  canMoveTag,
  extractTitle,
  isTagPathWithinDepth,
  movedTagPath,
  parseNote,
  renameTagInList,
  serializeFrontmatter,
  splitFrontmatter,
  tagMatches,
  tagPathDepth,
  titleText,
  type TagNode,
} from './tags';

describe('titles', () => {
  it.each([
    { name: 'indented second-level heading with trailing spaces', body: '\n\n   ## Plan   \nmore', title: 'Plan' },
    { name: 'unchecked checkbox item', body: '- [ ] call mum\n', title: 'call mum' },
    { name: 'checked item with a numbered marker', body: '12) [x]   ship it', title: 'ship it' },
    { name: 'wiki link with alias', body: '[[Alpha|the first]] notes', title: 'Alpha notes' },
    { name: 'hash without a space is no heading', body: '#tag', title: '#tag' },
    { name: 'seven hashes are no heading', body: '####### deep', title: '####### deep' },
    { name: 'only blank lines', body: '\n   \n\t\n', title: '' },
    { name: 'CR LF line ends', body: '\r\n# Title\r\nbody', title: 'Title' },
    { name: 'one blank line first', body: '\nPlan\nmore', title: 'Plan' },
    { name: 'the title on the last line, with no line end', body: '\n \n\tEnd', title: 'End' },
  ])('$name', ({ body, title }) => {
    expect(extractTitle(body)).toBe(title);
  });

  it('cuts a long first line to 120 code units', () => {
    expect(extractTitle('x'.repeat(200))).toBe('x'.repeat(120));
  });

  it('never splits a surrogate pair at the cut', () => {
    const title = extractTitle('x'.repeat(119) + '😀' + 'y');
    expect(title).toBe('x'.repeat(119));
    expect(extractTitle('x'.repeat(118) + '😀y')).toBe('x'.repeat(118) + '😀');
  });

  it.each([
    ['+ item', 'item'],
    ['1. [X] done thing', 'done thing'],
    ['-no space', '-no space'],
    ['see [[A]] and [[B|bee]]', 'see A and B'],
    ['  [[Target|]]  ', 'Target'],
  ])('titleText(%j) → %j', (line, text) => {
    expect(titleText(line)).toBe(text);
  });
});

describe('frontmatter', () => {
  it.each([
    { name: 'inline list with quotes and an empty item', source: '---\ntags: [a, "b", ]\n---\nbody', tags: ['a', 'b'] },
    { name: 'block list', source: '---\ntags:\n  - x\n  - "y"\n---\n', tags: ['x', 'y'] },
    { name: 'plain string split at commas and spaces', source: '---\ntags: a, b c\n---\n', tags: ['a', 'b', 'c'] },
    { name: 'no tags key', source: '---\ntitle: T\n---\n', tags: [] },
    { name: 'CR LF line ends', source: '---\r\ntags: [a, b]\r\nid: 7\r\n---\r\nbody', tags: ['a', 'b'] },
  ])('tags from $name', ({ source, tags }) => {
    expect(parseNote(source).tags).toEqual(tags);
  });

  it('reads entries, lists and quoting, and leaves the body without the block', () => {
    const source = '---\nid: "42\nkind: \'note\'\nempty:\nitems:\n- one\n- \'two\'\nnot an entry\n---\n\n# Body\n';
    expect(splitFrontmatter(source)).toEqual({
      frontmatter: { id: '42', kind: 'note', empty: [], items: ['one', 'two'] },
      body: '\n# Body\n',
    });
  });

  it('a list item after a plain entry is ignored', () => {
    expect(splitFrontmatter('---\na: b\n- c\n---\n').frontmatter).toEqual({ a: 'b' });
  });

  it.each([
    ['no opening line', 'tags: [a]\n---\nbody'],
    ['no closing line', '---\ntags: [a]\nbody'],
  ])('%s: no frontmatter, the whole text is the body', (_, source) => {
    expect(splitFrontmatter(source)).toEqual({ frontmatter: {}, body: source });
  });

  it('parses a note with frontmatter and a heading', () => {
    const parsed = parseNote('---\ntags: [a, b]\n---\n# Hello');
    expect(parsed).toEqual({ frontmatter: { tags: ['a', 'b'] }, body: '# Hello', tags: ['a', 'b'], title: 'Hello' });
  });

  it.each([
    { name: 'empty list dropped', entries: { tags: [], id: 1 }, text: '---\nid: 1\n---\n\n' },
    { name: 'nothing', entries: {}, text: '' },
    { name: 'null and absent dropped', entries: { a: null, b: undefined }, text: '' },
    { name: 'lists inline', entries: { tags: ['a', 'b/c'], title: 'T: x' }, text: '---\ntags: [a, b/c]\ntitle: T: x\n---\n\n' },
  ])('serialises $name', ({ entries, text }) => {
    expect(serializeFrontmatter(entries)).toBe(text);
  });

  it('serialises entries in their given order and reads its own output back', () => {
    const text = serializeFrontmatter([
      ['z', 'last'],
      ['tags', ['x', 'y']],
    ]);
    expect(text).toBe('---\nz: last\ntags: [x, y]\n---\n\n');
    expect(parseNote(text + 'Body').tags).toEqual(['x', 'y']);
  });
});

describe('tag paths', () => {
  it.each([
    ['a', 1],
    ['a/b', 2],
    ['a//b', 2],
    ['/a/', 1],
    ['', 0],
  ])('depth of %j is %d', (path, depth) => {
    expect(tagPathDepth(path)).toBe(depth);
    expect(isTagPathWithinDepth(path)).toBe(depth <= 2);
  });

  it.each([
    ['work/projects', 'work', true],
    ['work', 'work', true],
    ['workshop', 'work', false],
    ['work', 'work/projects', false],
  ])('tagMatches(%j, %j) is %s', (tag, filter, result) => {
    expect(tagMatches(tag, filter)).toBe(result);
  });

  it.each([
    { tags: ['work', 'work/a', 'jobs/a'], from: 'work', to: 'jobs', result: ['jobs', 'jobs/a'] },
    { tags: ['workshop', 'work/zeku'], from: 'work', to: 'jobs', result: ['workshop', 'jobs/zeku'] },
    { tags: ['a/b'], from: 'a/b', to: 'c/b', result: ['c/b'] },
  ])('renameTagInList $tags from $from to $to', ({ tags, from, to, result }) => {
    expect(renameTagInList(tags, from, to)).toEqual(result);
  });

  it.each([
    { from: 'a/b', parent: 'c', deepest: undefined, allowed: true, why: 'new depth 2' },
    { from: 'a', parent: 'c', deepest: 'a/b', allowed: false, why: 'new depth 3' },
    { from: 'a/b', parent: null, deepest: undefined, allowed: true, why: 'to the top' },
    { from: 'a', parent: null, deepest: undefined, allowed: false, why: 'already on top' },
    { from: 'a', parent: 'a/b', deepest: undefined, allowed: false, why: 'into itself' },
    { from: 'a', parent: 'a', deepest: undefined, allowed: false, why: 'onto itself' },
    { from: 'c/b', parent: 'c', deepest: undefined, allowed: false, why: 'where it lies' },
    { from: 'ab', parent: 'a', deepest: undefined, allowed: true, why: 'a prefix is not a parent' },
  ])('canMoveTag $from under $parent: $why', ({ from, parent, deepest, allowed }) => {
    expect(canMoveTag(from, parent, deepest)).toBe(allowed);
  });

  it.each([
    ['a/b', 'c', 'c/b'],
    ['a/b', null, 'b'],
    ['a', 'c', 'c/a'],
  ])('movedTagPath(%j, %j) → %j', (from, parent, path) => {
    expect(movedTagPath(from, parent)).toBe(path);
  });
});

describe('buildTagTree', () => {
  const shape = (nodes: TagNode[]): unknown => nodes.map((n) => [n.path, n.count, shape(n.children)]);

  it('counts a note once per node and creates ancestors', () => {
    expect(shape(buildTagTree([['work/a', 'work/b'], ['work/a/deep']]))).toEqual([
      ['work', 2, [['work/a', 2, [['work/a/deep', 1, []]]], ['work/b', 1, []]]],
    ]);
  });

  it('puts always-present roots after the user roots in the order given', () => {
    const tree = buildTagTree([['zeta'], ['alpha'], ['templates/x']], ['cards', 'templates'], 'en');
    expect(tree.map((node) => [node.path, node.count])).toEqual([
      ['alpha', 1],
      ['zeta', 1],
      ['cards', 0],
      ['templates', 1],
    ]);
  });

  it.each([
    ['en', ['a', 'Ä', 'b', 'z']],
    ['sv', ['a', 'b', 'z', 'Ä']],
  ])('sorts each level with the collation of %s', (locale, names) => {
    const tree = buildTagTree([['x/z'], ['x/Ä'], ['x/b'], ['x/a']], [], locale);
    expect(tree[0]?.children.map((node) => node.name)).toEqual(names);
  });
});
