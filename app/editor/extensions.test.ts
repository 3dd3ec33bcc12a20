import { CompletionContext } from '@codemirror/autocomplete';
import { markdown } from '@codemirror/lang-markdown';
import { codeFolding, foldedRanges, foldEffect } from '@codemirror/language';
import { describe, expect, test } from 'vitest';
import { MARKDOWN_DIALECT } from '../../core/markdownDialect';
import { applied, stateOf } from '../testing/markedText';
import { parseStoredFolds, restorableFolds } from './headingFolding';
import { normalizeRichClipboardText } from './richClipboard';
import { selectedEmptyLines } from './selectionMarks';
import { isPlainWebKit } from './steadyHeight';
import { taskMarkers, toggleTaskBox } from './taskCheckboxes';
import { completeWikiLink, droppedLink, wikiCompletions, wikiLinkTarget } from './wikiLinks';

const language = markdown({ extensions: MARKDOWN_DIALECT });

describe('wiki-link completion', () => {
  const titles = ['Alpha', 'Beta plan'];
  test.each<[string, number | null]>([
    ['see [[‸', 6],
    ['see [[Al‸', 6],
    ['see [[a|b‸', null],
    ['see [[a]‸', null],
    ['see [‸', null],
  ])('starts after an open pair: %j', (marked, from) => {
    const state = stateOf(marked);
    const result = wikiCompletions(new CompletionContext(state, state.selection.main.head, false), titles);
    expect(result?.from ?? null).toBe(from);
    if (result) expect(result.options.map((option) => option.label)).toEqual(titles);
  });

  test.each<[string, string, string]>([
    ['closing brackets are added', 'see [[Al‸', 'see [[Alpha]]‸'],
    ['closing brackets already there are not doubled', 'see [[Al‸]] more', 'see [[Alpha‸]] more'],
  ])('%s', (_name, before, after) => {
    expect(applied(before, (s) => completeWikiLink(s, 6, s.selection.main.head, 'Alpha'))).toBe(after);
  });

  test('a title is cleaned to stand inside the brackets', () => {
    expect(wikiLinkTarget(' a]]b|c\nd ')).toBe('a b c d');
  });

  test.each<[string, string, string]>([
    ['between two letters: a space on both sides', 'ab‸cd', 'ab [[Note]] ‸cd'],
    ['after a space: none before', 'ab ‸cd', 'ab [[Note]] ‸cd'],
    ['at the end of the text', 'ab‸', 'ab [[Note]]‸'],
  ])('a dropped note %s', (_name, before, after) => {
    expect(applied(before, (s) => droppedLink(s, s.selection.main.head, 'Note'))).toBe(after);
  });
});

describe('task checkboxes', () => {
  test('markers outside code are found; inside a fenced block they are not', () => {
    const state = stateOf('- [ ] a\n  * [X] b\n```\n- [ ] code\n```\n-[ ] no\n- [x]tight', language);
    expect(taskMarkers(state).map((m) => [state.sliceDoc(m.from, m.to), m.checked])).toEqual([
      ['- [ ]', false],
      ['* [X]', true],
    ]);
  });

  test.each<[string, string]>([
    ['- [ ] a', '- [x] a'],
    ['- [X] a', '- [ ] a'],
    ['- [x] a', '- [ ] a'],
  ])('ticking %j gives %j', (before, after) => {
    const state = stateOf(before, language);
    const marker = taskMarkers(state)[0]!;
    expect(state.update(toggleTaskBox(state, marker.box)!).state.doc.toString()).toBe(after);
  });
});

describe('remembered folds', () => {
  const text = '# A\nintro\n## B\nbody\n# C\nend';
  const state = stateOf(text, [language, codeFolding()]);
  const endOf = (line: number) => state.doc.line(line).to;

  test.each<[string, string | null, { from: number; to: number }[]]>([
    ['nothing stored', null, []],
    ['not JSON', '{', []],
    ['not an array', '{"from":1,"to":2}', []],
    ['odd entries dropped', '[{"from":1,"to":2},{"from":"1","to":2},null,3,{"from":4}]', [{ from: 1, to: 2 }]],
  ])('%s', (_name, raw, folds) => {
    expect(parseStoredFolds(raw)).toEqual(folds);
  });

  test('a fold that still ends a heading line comes back, cut to its section', () => {
    expect(restorableFolds(state, [{ from: endOf(1), to: state.doc.length }])).toEqual([{ from: endOf(1), to: endOf(4) }]);
    expect(restorableFolds(state, [{ from: endOf(3), to: endOf(4) }])).toEqual([{ from: endOf(3), to: endOf(4) }]);
  });

  test('folds that no longer fit are forgotten', () => {
    expect(restorableFolds(state, [{ from: endOf(2), to: endOf(4) }])).toEqual([]); // not a heading
    expect(restorableFolds(state, [{ from: endOf(1), to: endOf(1) }])).toEqual([]); // empty
    expect(restorableFolds(state, [{ from: endOf(5), to: 999 }])).toEqual([]); // past the end
    // Text edited above the heading moves it: the stored offset no longer ends a heading line.
    const edited = stateOf(`x\n${text}`, language);
    expect(restorableFolds(edited, [{ from: endOf(3), to: endOf(4) }])).toEqual([]);
  });

  test('restored folds are real folds of the state', () => {
    const [fold] = restorableFolds(state, [{ from: endOf(3), to: endOf(4) }]);
    const folded = state.update({ effects: foldEffect.of(fold!) }).state;
    const ranges: number[][] = [];
    foldedRanges(folded).between(0, folded.doc.length, (from, to) => {
      ranges.push([from, to]);
    });
    expect(ranges).toEqual([[endOf(3), endOf(4)]]);
  });
});

describe('small extensions', () => {
  test.each<[string, string]>([
    ['a\r\nb\rc', 'a\nb\nc'],
    ['a\u00a0\u200b\nb\ufeff', 'a\nb'],
    ['a\n  \t\nb', 'a\n\nb'],
    ['a\n\n\n\nb', 'a\n\nb'],
    ['a\u00a0b', 'a\u00a0b'],
  ])('rich text %j is cleaned to %j', (raw, clean) => {
    expect(normalizeRichClipboardText(raw)).toBe(clean);
  });

  test.each<[string, number[]]>([
    ['a\n«\nb\n\n»c', [2, 4]],
    ['«a\n»\nb', []],
    ['‸\n', []],
  ])('selected empty lines of %j', (marked, lines) => {
    expect(selectedEmptyLines(stateOf(marked))).toEqual(lines);
  });

  test.each<[string, boolean]>([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15', true],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36', false],
    ['Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36', false],
    ['Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0', false],
  ])('steady height applies to %j: %s', (agent, applies) => {
    expect(isPlainWebKit(agent)).toBe(applies);
  });
});
