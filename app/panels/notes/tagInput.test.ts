import { describe, expect, it } from 'vitest';
import { moveHighlight, normalizeTagInput, tagAddition, tagChipParts, tagSuggestions, usedTags } from './tagInput';

describe('the tag bar input', () => {
  it.each([
    ['  work//zeku/ ', 'work/zeku'],
    ['/a///b//', 'a/b'],
    ['   ', ''],
    ['//', ''],
    ['plain', 'plain'],
  ])('%j is stored as %j', (typed, wanted) => {
    expect(normalizeTagInput(typed)).toBe(wanted);
  });

  it.each([
    [[], ' work//zeku ', { kind: 'add', tag: 'work/zeku' }],
    [['work'], 'work', { kind: 'clear' }],
    [[], ' / ', { kind: 'clear' }],
    [[], 'a/b/c', { kind: 'too-deep' }],
    [['a/b/c'], 'a/b/c', { kind: 'clear' }],
  ])('a note with %j given %j: %o', (tags, typed, wanted) => {
    expect(tagAddition(tags, typed)).toEqual(wanted);
  });

  const used = usedTags([['work/zeku', 'home'], ['Work', 'home', 'reading'], ['b1', 'b2', 'b3', 'b4', 'b5', 'b6', 'b7', 'b8', 'b9']]);
  it('gathers the used tags once each in code-unit order', () => {
    expect(used).toEqual(['Work', 'b1', 'b2', 'b3', 'b4', 'b5', 'b6', 'b7', 'b8', 'b9', 'home', 'reading', 'work/zeku']);
  });

  it.each([
    ['WOR', ['reading'], ['Work', 'work/zeku']],
    ['wor', ['Work'], ['work/zeku']],
    ['b', [], ['b1', 'b2', 'b3', 'b4', 'b5', 'b6', 'b7', 'b8']],
    ['  ', [], []],
    ['zzz', [], []],
  ])('typing %j on a note with %j suggests %j', (typed, noteTags, wanted) => {
    expect(tagSuggestions(used, typed, noteTags)).toEqual(wanted);
  });

  it.each([
    [-1, 3, 1, 0],
    [0, 3, 1, 1],
    [2, 3, 1, -1],
    [-1, 3, -1, 2],
    [0, 3, -1, -1],
    [-1, 0, 1, -1],
  ] as const)('from %i among %i, step %i goes to %i', (current, count, step, wanted) => {
    expect(moveHighlight(current, count, step)).toBe(wanted);
  });

  it.each([
    ['work', { parent: null, name: 'work' }],
    ['work/zeku', { parent: 'work', name: 'zeku' }],
    ['a/b/c', { parent: 'b', name: 'c' }],
  ])('the chip of %s', (tag, parts) => {
    expect(tagChipParts(tag)).toEqual(parts);
  });
});
