import { CompletionContext } from '@codemirror/autocomplete';
import { markdown } from '@codemirror/lang-markdown';
import { codeFolding, foldedRanges, foldEffect } from '@codemirror/language';
import { RangeSet, type ChangeSet, type EditorState } from '@codemirror/state';
import type { Decoration } from '@codemirror/view';
import { describe, expect, test } from 'vitest';
import { MARKDOWN_DIALECT } from '../../core/markdownDialect';
import { decorationOptions } from '../testing/decorations';
import { applied, stateOf } from '../testing/markedText';
import { chevronDecorations, parseStoredFolds, restorableFolds } from './headingFolding';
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

describe('fold chevrons', () => {
  const text = 'top\n# A\nintro\n## B\nbody\n# C\nend';
  const state = stateOf(text, [language, codeFolding()]);
  const whole = (s: EditorState) => [{ from: 0, to: s.doc.length }];

  /** Where the editor would draw a chevron anew going from `before` to `after` across `changes`. */
  function redrawn(before: RangeSet<Decoration>, after: RangeSet<Decoration>, changes: ChangeSet): number[] {
    const at: number[] = [];
    RangeSet.compare([before], [after], changes, {
      compareRange: () => undefined,
      comparePoint: (from, _to, a, b) => {
        if ((a && decorationOptions(a).widget) || (b && decorationOptions(b).widget)) at.push(from);
      },
    });
    return at;
  }

  test('one per heading that has a section, not folded', () => {
    const heads: number[] = [];
    chevronDecorations(state, whole(state)).between(0, state.doc.length, (from, _to, deco) => {
      if (decorationOptions(deco).widget) heads.push(state.doc.lineAt(from).number);
    });
    expect(heads).toEqual([2, 4, 6]);
  });

  test.each<[string, number]>([
    ['typing above every heading', 0],
    ['typing in a heading', state.doc.line(2).to],
    ['typing between headings', state.doc.line(3).to],
    ['typing after the last heading', state.doc.length],
  ])('%s redraws no chevron', (_name, at) => {
    const typed = state.update({ changes: { from: at, insert: 'x' } });
    expect(redrawn(chevronDecorations(state, whole(state)), chevronDecorations(typed.state, whole(typed.state)), typed.changes)).toEqual([]);
  });

  test('folding a heading redraws its chevron only', () => {
    const folded = state.update({ effects: foldEffect.of({ from: state.doc.line(4).to, to: state.doc.line(5).to }) });
    const lines = redrawn(chevronDecorations(state, whole(state)), chevronDecorations(folded.state, whole(folded.state)), folded.changes);
    expect(new Set(lines.map((pos) => state.doc.lineAt(pos).number))).toEqual(new Set([4]));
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
