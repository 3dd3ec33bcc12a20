import { beforeEach, expect, test } from 'vitest';
import { installLocalStorage } from './testing/localStorage';
import { THEME_KEY, readTheme, writeTheme } from './theme';

beforeEach(() => {
  installLocalStorage();
});

test.each([
  [null, 'system'],
  ['dark', 'dark'],
  ['light', 'light'],
  ['system', 'system'],
  ['sepia', 'system'],
  ['', 'system'],
])('stored %o reads as %s', (stored, theme) => {
  if (stored !== null) localStorage.setItem(THEME_KEY, stored);
  expect(readTheme()).toBe(theme);
});

test('a written theme is read back', () => {
  writeTheme('dark');
  expect(readTheme()).toBe('dark');
});
