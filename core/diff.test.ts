import { describe, expect, test } from 'vitest';
import { diffLines, type DiffLine } from './diff';
import { seededRandom } from './testing/seeded';

const lines = (diff: DiffLine[], keep: 'removed' | 'added') => diff.filter((line) => line.kind !== keep).map((line) => line.text);
const pastOf = (diff: DiffLine[]) => lines(diff, 'added');
const currentOf = (diff: DiffLine[]) => lines(diff, 'removed');
const compact = (diff: DiffLine[]) => diff.map((line) => `${line.kind[0]}:${line.text}`);

describe('diffLines', () => {
  test.each<[string, string, string, string[]]>([
    ['equal texts', 'a\nb', 'a\nb', []],
    ['one line changed', 'a\nb', 'a\nc', ['s:a', 'r:b', 'a:c']],
    ['a line added at the end', 'a', 'a\nb', ['s:a', 'a:b']],
    ['a line removed at the start', 'x\na\nb', 'a\nb', ['r:x', 's:a', 's:b']],
    ['a tie puts the removal first', 'x\ny', 'y\nx', ['r:x', 's:y', 'a:x']],
    ['a paragraph moved between kept ones', 'h\np1\nm\np2\nt', 'h\np2\nm\np1\nt', ['s:h', 'r:p1', 'r:m', 's:p2', 'a:m', 'a:p1', 's:t']],
    ['everything replaced', 'a\nb', 'c', ['r:a', 'r:b', 'a:c']],
    ['an empty past', '', 'a', ['r:', 'a:a']],
  ])('%s', (_name, past, current, expected) => {
    expect(compact(diffLines(past, current))).toEqual(expected);
  });

  test('random edits always rebuild both texts and keep every untouched line', () => {
    const random = seededRandom(42);
    for (let round = 0; round < 200; round++) {
      const past = Array.from({ length: Math.floor(random() * 30) }, () => String(Math.floor(random() * 6)));
      const current = past.flatMap((line) => (random() < 0.2 ? [] : random() < 0.2 ? [line, 'new'] : [line]));
      const diff = diffLines(past.join('\n'), current.join('\n'));
      if (past.join('\n') === current.join('\n')) {
        expect(diff).toEqual([]);
        continue;
      }
      expect(pastOf(diff)).toEqual(past.join('\n').split('\n'));
      expect(currentOf(diff)).toEqual(current.join('\n').split('\n'));
      // The current text is the past with lines dropped and "new" ones inserted: every line of the
      // past that survived is a common line, and nothing else is.
      expect(diff.filter((line) => line.kind === 'same').length).toBe(current.filter((line) => line !== 'new').length);
    }
  });

  test('two 10,000-line versions with a change in the middle keep their head and tail as same', () => {
    const past = Array.from({ length: 10_000 }, (_, i) => `line ${i} Қазақ 😀`);
    const current = [...past];
    current.splice(5_000, 2, 'changed one', 'changed two', 'added');
    const diff = diffLines(past.join('\n'), current.join('\n'));
    expect(diff.filter((line) => line.kind !== 'same').map((line) => `${line.kind[0]}:${line.text}`)).toEqual([
      'r:line 5000 Қазақ 😀',
      'r:line 5001 Қазақ 😀',
      'a:changed one',
      'a:changed two',
      'a:added',
    ]);
    expect(diff).toHaveLength(10_003);
  });

  test('beyond the table limit the differing block is shown whole, removed before added', () => {
    const past = 'head\n1\n2\n3\ntail';
    const current = 'head\n2\n3\n4\ntail';
    expect(compact(diffLines(past, current, 10))).toEqual(['s:head', 'r:1', 'r:2', 'r:3', 'a:2', 'a:3', 'a:4', 's:tail']);
    expect(compact(diffLines(past, current))).toEqual(['s:head', 'r:1', 's:2', 's:3', 'a:4', 's:tail']);
  });

  test('two unrelated 10,000-line versions fall back to the whole block', () => {
    const past = Array.from({ length: 10_000 }, (_, i) => `old ${i}`);
    const current = Array.from({ length: 10_000 }, (_, i) => `new ${i}`);
    const diff = diffLines(past.join('\n'), current.join('\n'));
    expect(pastOf(diff)).toEqual(past);
    expect(currentOf(diff)).toEqual(current);
    expect(diff.slice(0, 10_000).every((line) => line.kind === 'removed')).toBe(true);
  });
});
