import { SearchQuery } from '@codemirror/search';
import { describe, expect, test } from 'vitest';
import { stateOf } from '../testing/markedText';
import { countLabel, countMatches } from './findBar';

describe('the find count', () => {
  test.each<[string, string, Partial<ConstructorParameters<typeof SearchQuery>[0]>, string]>([
    ['counts from the start, index of the match at or before the caret', 'a b a b‸ a', { search: 'a' }, '2/3'],
    ['at least 1 before the first match', '‸x a a', { search: 'a' }, '1/2'],
    ['no match', 'abc‸', { search: 'z' }, 'Nothing found'],
    ['empty search', 'abc‸', { search: '' }, ''],
    ['an invalid regular expression counts nothing', 'a(b‸', { search: 'a(', regexp: true }, ''],
    ['a valid one counts', 'a1 a22 b‸', { search: 'a\\d+', regexp: true }, '2/2'],
    ['whole words and case', 'Cat cat cats‸', { search: 'cat', wholeWord: true, caseSensitive: true }, '1/1'],
  ])('%s', (_name, text, query, label) => {
    expect(countLabel(countMatches(stateOf(text), new SearchQuery({ search: '', ...query })))).toBe(label);
  });

  test('stops at 1000 and says so', () => {
    const text = 'x '.repeat(1500);
    const marked = text.slice(0, 22) + '‸' + text.slice(22);
    expect(countLabel(countMatches(stateOf(marked), new SearchQuery({ search: 'x' })))).toBe('12/1000+');
  });
});
