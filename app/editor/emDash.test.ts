import { markdown } from '@codemirror/lang-markdown';
import { describe, expect, test } from 'vitest';
import { applied } from '../testing/markedText';
import { emDashInput } from './emDash';
import { makesEmDash } from './emDashRule';

describe('the em-dash rule', () => {
  test.each<[string, boolean]>([
    ['word -', true],
    ['word-', true],
    ['-', false],
    ['  -', false],
    ['--', false],
    ['a --', false],
    ['<!-', false],
    ['a —-', false],
    ['word', false],
  ])('after %j: %s', (before, dash) => {
    expect(makesEmDash(before)).toBe(dash);
  });

  const typeHyphen = (marked: string) =>
    applied(marked, (state) => emDashInput(state, state.selection.main.head, state.selection.main.head, '-'), markdown());

  test.each<[string, string, string]>([
    ['prose', 'word -‸', 'word —‸'],
    ['a line of hyphens', '-‸', 'unchanged'],
    ['inline code being typed', 'run `i-‸', 'unchanged'],
    ['a closed code span', 'a `x -‸ y` b', 'unchanged'],
    ['after a closed code span', 'a `x` b -‸', 'a `x` b —‸'],
    ['a double-backtick span with a single backtick inside', 'a ``x ` -‸', 'unchanged'],
    ['a fenced block', '```sh\ncmd -‸\n```', 'unchanged'],
    ['an unclosed fence', '```\ncmd -‸', 'unchanged'],
    ['an indented code block', 'text\n\n    i -‸', 'unchanged'],
    ['a table rule', '| a | b |\n|---|-‸', 'unchanged'],
    ['a table rule with colons', '| a |\n| :-‸', 'unchanged'],
    ['prose after the fence closed', '```\nx\n```\nwords -‸', '```\nx\n```\nwords —‸'],
  ])('%s', (_name, before, after) => {
    expect(typeHyphen(before)).toBe(after);
  });
});
