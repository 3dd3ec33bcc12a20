import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { seededRandom } from './testing/seeded';
import { commonEnds, parseMarkdownTasks, removeMarkdownTaskLines, replaceSharedText, selectMarkdownTasks } from './taskMarkdown';
import { buildOutline, parseHeadings } from './outline';

describe('parseMarkdownTasks', () => {
  it('reads only checkbox lines, with indent, state and parent', () => {
    const text = '- [ ] a\n\t- [x] b\n  * [X] c  \n- plain\n+ [ ] d\r\n1. [ ] numbered';
    expect(parseMarkdownTasks(text)).toEqual([
      { line: 0, indent: 0, title: 'a', done: false },
      { line: 1, indent: 2, title: 'b', done: true, parentIndex: 0 },
      { line: 2, indent: 2, title: 'c', done: true, parentIndex: 0 },
      { line: 4, indent: 0, title: 'd', done: false },
    ]);
  });
  it('a tab-indented item under a space-indented one is its child', () => {
    expect(parseMarkdownTasks(' - [ ] a\n\t- [ ] b')[1]).toMatchObject({ parentIndex: 0 });
  });
  it('skips fenced blocks; a fence closes only with its own character', () => {
    expect(parseMarkdownTasks('```\n- [ ] hidden\n~~~\n- [ ] still hidden\n```\n- [ ] shown').map((item) => item.title)).toEqual(['shown']);
  });
});

describe('removing and selecting', () => {
  const text = '# T\n- [ ] a\n  - [ ] b\n    - [ ] c\nend';
  const items = parseMarkdownTasks(text);
  it('removes exactly the given lines', () => {
    expect(removeMarkdownTaskLines(text, [items[1]!])).toBe('# T\n- [ ] a\n    - [ ] c\nend');
    expect(removeMarkdownTaskLines(text, [])).toBe(text);
  });
  it('reparents to the nearest selected ancestor and renumbers', () => {
    expect(selectMarkdownTasks(items, new Set([1, 3]))).toEqual([
      { line: 1, indent: 0, title: 'a', done: false },
      { line: 3, indent: 4, title: 'c', done: false, parentIndex: 0 },
    ]);
    expect(selectMarkdownTasks(items, new Set([2]))).toEqual([{ line: 2, indent: 2, title: 'b', done: false }]);
  });
});

const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;

describe('replaceSharedText', () => {
  function shared(initial: string): Y.Text {
    const doc = new Y.Doc();
    const text = doc.getText('md');
    text.insert(0, initial);
    return text;
  }

  it('edits only the differing middle, in one local transaction', () => {
    const text = shared('hello brave world');
    const origins: unknown[] = [];
    text.doc!.on('update', (_update: Uint8Array, origin: unknown) => origins.push(origin));
    let delta: unknown;
    text.observe((event) => (delta = event.delta));
    replaceSharedText(text, 'hello new world');
    expect(text.toString()).toBe('hello new world');
    expect(delta).toEqual([{ retain: 6 }, { delete: 5 }, { insert: 'new' }]);
    expect(origins).toEqual(['local']);
    replaceSharedText(text, 'hello new world');
    expect(origins).toHaveLength(1);
  });

  it.each([
    ['a changed emoji after a shared high surrogate', 'x😀y', 'x😁y'],
    ['an emoji replaced in the middle of repeats', '😀😀😀', '😀😁😀'],
    ['a pair shared at the end', 'a😀', 'b😀'],
    ['emoji inserted', 'ab', 'a😀b'],
  ])('never splits a surrogate pair: %s', (_name, before, after) => {
    const { prefix, suffix } = commonEnds(before, after);
    const cuts = [prefix, before.length - suffix, after.length - suffix];
    for (const cut of cuts.slice(0, 2)) expect(/[\udc00-\udfff]/.test(before.charAt(cut))).toBe(false);
    expect(/[\udc00-\udfff]/.test(after.charAt(cuts[2]!))).toBe(false);
    const text = shared(before);
    const inserted: string[] = [];
    text.observe((event) => {
      for (const op of event.delta) if (typeof op.insert === 'string') inserted.push(op.insert);
    });
    replaceSharedText(text, after);
    expect(text.toString()).toBe(after);
    for (const piece of inserted) expect(LONE_SURROGATE.test(piece)).toBe(false);
  });

  it.each([1, 2, 3])('seed %i: random texts with emoji end up equal and well-formed on a second replica', (seed) => {
    const random = seededRandom(seed);
    const alphabet = ['a', 'b', ' ', '\n', '😀', '😁', '🙂', 'ә', 'ж'];
    const word = () => Array.from({ length: Math.floor(random() * 12) }, () => alphabet[Math.floor(random() * alphabet.length)]).join('');
    const text = shared(word());
    const replica = new Y.Doc();
    text.doc!.on('update', (update: Uint8Array) => Y.applyUpdate(replica, update));
    Y.applyUpdate(replica, Y.encodeStateAsUpdate(text.doc!));
    for (let i = 0; i < 60; i++) {
      const next = word();
      replaceSharedText(text, next);
      expect(replica.getText('md').toString()).toBe(next);
    }
  });
});

describe('outline', () => {
  it('headings carry level, text, line, offset and index', () => {
    expect(parseHeadings('intro\n## Plan ##\n```\n# no\n```\n# Next')).toEqual([
      { level: 2, text: 'Plan', line: 1, from: 6, index: 0 },
      { level: 1, text: 'Next', line: 5, from: 30, index: 1 },
    ]);
  });
  it('a skipped level nests under the nearest shallower heading', () => {
    const tree = buildOutline(parseHeadings('# A\n### B\n## C\n# D'));
    expect(tree.map((node) => [node.text, node.children.map((child) => child.text)])).toEqual([
      ['A', ['B', 'C']],
      ['D', []],
    ]);
  });
});
