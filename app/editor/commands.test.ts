import { describe, expect, test } from 'vitest';
import { applied, stateOf } from '../testing/markedText';
import { toggleInline, type InlineAction } from './inlineFormat';
import { appendLineItem, endEmptyItem, headingLevelAt, indentSelection, nextHeadingLevel, setHeading, transformLines, type LineKind } from './lineCommands';
import { insertBlock, wrapMarkdownLink, wrapWikiLink } from './insertions';
import { selectedLineNumbers, selectionHasMarkdownTasks } from './selectionLines';

describe('inline markers', () => {
  test.each<[string, InlineAction, string, string]>([
    ['wraps the words only, not the trailing newline', 'bold', 'say «two words\n»next', 'say **«two words»**\nnext'],
    ['leading white space stays outside the markers', 'bold', 'say« two words »next', 'say **«two words»** next'],
    ['a leading line break and tab stay outside too', 'italic', 'a«\n\tb»', 'a\n\t*«b»*'],
    ['markers after leading white space are removed', 'strike', 'a« ~~b~~» c', 'a «b» c'],
    ['removes markers inside the selection', 'bold', 'a «**b**» c', 'a «b» c'],
    ['removes markers just outside the selection', 'bold', 'a **«b»** c', 'a «b» c'],
    ['an empty pair at the start of a selection of spaces', 'italic', 'a«   »b', 'a*‸*   b'],
    ['an empty pair at a caret', 'strike', 'a‸b', 'a~~‸~~b'],
    ['inline code with one backtick', 'code', '«x»', '`«x»`'],
    ['every range, later ones shifted by earlier edits', 'italic', '«a» «b»', '*«a»* *«b»*'],
    ['a lone marker pair is content, not a wrapper', 'bold', '«**»', '**«**»**'],
  ])('%s', (_name, kind, before, after) => {
    expect(applied(before, (s) => toggleInline(s, kind))).toBe(after);
  });
});

describe('task and list lines', () => {
  test.each<[string, LineKind, string, string]>([
    ['a mixed selection becomes tasks, blank lines skipped', 'checkbox', '«- one\ntwo\n\n* three»', '«- [ ] one\n- [ ] two\n\n- [ ] three»'],
    ['pressed again they all lose the box', 'checkbox', '«- [ ] one\n- [x] two»', '«one\ntwo»'],
    ['a list request on tasks makes plain bullets', 'list', '«- [ ] a\n  + [X] b»', '«- a\n  - b»'],
    ['bullets already there are taken away', 'list', '«- a\n- b»', '«a\nb»'],
    ['numbered items get a bullet in front', 'list', '«1. a»', '- «1. a»'],
    ['a caret at the inserted marker ends up after it', 'checkbox', '‸', '- [ ] ‸'],
    ['an indented plain line keeps its indentation', 'checkbox', '  te‸xt', '  - [ ] te‸xt'],
    ['a range ending at a line start leaves that line alone', 'list', '«a\n»b', '- «a\n»b'],
    ['a caret on a blank line still gets the item', 'list', 'a\n‸\nb', 'a\n- ‸\nb'],
  ])('%s', (_name, kind, before, after) => {
    expect(applied(before, (s) => transformLines(s, kind))).toBe(after);
  });

  test('lines that already have the kind change nothing in a partial toggle', () => {
    expect(applied('«- [ ] a\nb»', (s) => transformLines(s, 'checkbox'))).toBe('«- [ ] a\n- [ ] b»');
    expect(applied('«\n\n»', (s) => transformLines(s, 'list'))).toBe('unchanged');
  });

  test.each<[string, LineKind, string]>([
    ['', 'checkbox', '- [ ] ‸'],
    ['text', 'list', 'text\n- ‸'],
    ['text\n', 'checkbox', 'text\n- [ ] ‸'],
  ])('appending to %j', (text, kind, after) => {
    expect(applied(`‸${text}`, (s) => appendLineItem(s, kind))).toBe(after);
  });
});

describe('headings', () => {
  test.each<[string, number, string, string]>([
    ['level 2 on an indented bullet', 2, '  - it‸em', '## it‸em'],
    ['plain text removes only the heading marks', 0, '## ti‸tle', 'ti‸tle'],
    ['plain text on a list keeps the indentation', 0, '  - [ ] it‸em', '  it‸em'],
    ['a heading changes level', 3, '# a‸', '### a‸'],
    ['level 9 is level 6', 9, 'a‸', '###### a‸'],
    ['every touched line', 1, '«a\nb»', '# «a\n# b»'],
  ])('%s', (_name, level, before, after) => {
    expect(applied(before, (s) => setHeading(s, level))).toBe(after);
  });

  test('no change reports nothing to do', () => {
    expect(applied('## a‸', (s) => setHeading(s, 2))).toBe('unchanged');
    expect(applied('a‸', (s) => setHeading(s, 0))).toBe('unchanged');
  });

  test.each([['‸x', 0], ['## x‸', 2], ['  ###### ‸', 6], ['#######‸ x', 0], ['#x‸', 0]])('level at %j is %d', (text, level) => {
    expect(headingLevelAt(stateOf(text))).toBe(level);
  });

  test('the cycle runs 1, 2, 3, plain', () => {
    expect([0, 1, 2, 3, 5].map(nextHeadingLevel)).toEqual([1, 2, 3, 0, 0]);
  });
});

describe('indentation', () => {
  test.each<[string, boolean, string, string]>([
    ['tab on a plain line inserts two spaces at the caret', false, 'ab‸c', 'ab  ‸c'],
    ['tab on a list line indents the line', false, '- it‸em', '  - it‸em'],
    ['tab over lines skips empty ones', false, '«a\n\nb»', '  «a\n\n  b»'],
    ['shift-tab removes two of three spaces', true, '   a‸', ' a‸'],
    ['shift-tab removes one tab', true, '\t\ta‸', '\ta‸'],
    ['a caret at an outdented start stays before the text', true, '  ‸a', '‸a'],
  ])('%s', (_name, outdent, before, after) => {
    expect(applied(before, (s) => indentSelection(s, outdent))).toBe(after);
  });
});

describe('enter on an empty item', () => {
  test.each<[string, string, string]>([
    ['a nested item steps out one level', '  - ‸', '- ‸'],
    ['a tab-nested task steps out', '\t\t- [ ] ‸', '\t- [ ] ‸'],
    ['a top-level item clears the line', 'a\n1. ‸', 'a\n‸'],
    ['an item with text is left to the list continuation', '- a‸', 'unchanged'],
    ['a caret before the end is left alone', '- ‸ ', 'unchanged'],
    ['a plain line is left alone', '‸', 'unchanged'],
  ])('%s', (_name, before, after) => {
    expect(applied(before, endEmptyItem)).toBe(after);
  });
});

describe('insertions', () => {
  test.each<[string, string, string, string]>([
    ['a template in the middle of a line starts on a new line', 'ab‸cd', '# T\n- x', 'ab\n# T\n- x\n‸cd'],
    ['at a line start no newline in front; extra newlines trimmed', '‸', 'x\n\n\n', 'x\n‸'],
    ['replaces the selection', 'a«bc»', 'x', 'a\nx\n‸'],
  ])('%s', (_name, before, block, after) => {
    expect(applied(before, (s) => insertBlock(s, block))).toBe(after);
  });

  test('links around the selection', () => {
    expect(applied('see «docs» now', wrapMarkdownLink)).toBe('see [docs](‸) now');
    expect(applied('see «word» now', wrapWikiLink)).toBe('see [[word‸]] now');
    expect(applied('‸', wrapWikiLink)).toBe('[[‸]]');
  });
});

describe('selected lines', () => {
  test.each<[string, number[], boolean]>([
    ['a\n«- [ ] b\nc»\nd', [1, 2], true],
    ['«a\n»- [x] b', [0], false],
    ['- [ ] a‸', [], false],
    ['«-  [X]»', [0], true],
    ['«- [ ]x»', [0], false],
  ])('%j', (text, lines, tasks) => {
    const state = stateOf(text);
    expect(selectedLineNumbers(state)).toEqual(lines);
    expect(selectionHasMarkdownTasks(state)).toBe(tasks);
  });
});
