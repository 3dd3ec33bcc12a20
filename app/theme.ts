// The colour theme of this installation: stored on the device, applied to the document before the
// first paint, and told to the desktop shell so the window's title bar matches.
import { readDevicePreference, writeDevicePreference } from './devicePreference';
import { invoke, shellPresent } from './native';

export const THEMES = ['system', 'light', 'dark'] as const;
export type Theme = (typeof THEMES)[number];

export const THEME_KEY = 'zeku:theme';
const DARK_QUERY = '(prefers-color-scheme: dark)';

/** Anything stored that is not a theme reads as `system`. */
export function readTheme(): Theme {
  const stored = readDevicePreference(THEME_KEY);
  return (THEMES as readonly string[]).includes(stored ?? '') ? (stored as Theme) : 'system';
}

export function writeTheme(theme: Theme): void {
  writeDevicePreference(THEME_KEY, theme);
}

function platformPrefersDark(): boolean {
  return typeof matchMedia === 'function' && matchMedia(DARK_QUERY).matches;
}

/** `system` removes the attribute, so the palette follows the platform; the shell is told either way. */
export function applyTheme(theme: Theme): void {
  const root = document.documentElement;
  if (theme === 'system') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', theme);
  paintTitleBar(theme);
}

function paintTitleBar(theme: Theme): void {
  if (!shellPresent()) return;
  const dark = theme === 'dark' || (theme === 'system' && platformPrefersDark());
  // A title bar that keeps its colour is not worth an error.
  invoke('paint_title_bar', { dark }).catch(() => undefined);
}

/** Applies the stored theme and tells the shell again whenever the platform's preference changes. */
export function installTheme(): void {
  applyTheme(readTheme());
  if (typeof matchMedia === 'function') matchMedia(DARK_QUERY).addEventListener('change', () => paintTitleBar(readTheme()));
}
