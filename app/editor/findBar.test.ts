import { SearchQuery } from '@codemirror/search';
import { describe, expect, test } from 'vitest';
import { markedOf, stateOf } from '../testing/markedText';
import { countLabel, countMatches, selectMatch, type MatchStep } from './findBar';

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

describe('moving to a match', () => {
  test.each<[string, string, Partial<ConstructorParameters<typeof SearchQuery>[0]>, MatchStep, string]>([
    ['a grown query stays on the match it had', 'first «it»em, item', { search: 'ite' }, 'here', 'first «ite»m, item'],
    ['here starts at the caret', 'item ‸one item', { search: 'item' }, 'here', 'item one «item»'],
    ['here wraps to the first match', 'item one‸', { search: 'item' }, 'here', '«item» one'],
    ['next steps over the selected match', '«item» item', { search: 'item' }, 'next', 'item «item»'],
    ['next wraps', 'item «item»', { search: 'item' }, 'next', '«item» item'],
    ['previous steps back', 'item «item»', { search: 'item' }, 'previous', '«item» item'],
    ['previous wraps to the last', '«item» a item b', { search: 'item' }, 'previous', 'item a «item» b'],
    ['regular expressions', '‸a1 a22', { search: 'a\\d{2}', regexp: true }, 'here', 'a1 «a22»'],
  ])('%s', (_name, text, query, step, expected) => {
    const state = stateOf(text);
    const move = selectMatch(state, new SearchQuery({ search: '', ...query }), step);
    expect(move && markedOf(state.update(move).state)).toBe(expected);
  });

  test.each<[string, string, Partial<ConstructorParameters<typeof SearchQuery>[0]>, MatchStep]>([
    ['no match', 'a b‸', { search: 'zz' }, 'here'],
    ['an empty query', 'a b‸', { search: '' }, 'here'],
    ['a broken expression', 'a b‸', { search: 'a(', regexp: true }, 'here'],
    ['the only match, already selected', 'a «item»', { search: 'item' }, 'next'],
  ])('%s moves nothing', (_name, text, query, step) => {
    expect(selectMatch(stateOf(text), new SearchQuery({ search: '', ...query }), step)).toBeNull();
  });
});
