// Layout classes and the side columns' stored state. The media conditions live here once, so the
// styles and the logic agree; reading and writing the device settings never throws.
import { isOptionalView, OPTIONAL_VIEWS, type OptionalView } from './navigation';
import type { Panel } from './shellContext';

export type LayoutClass = 'expanded' | 'compact' | 'short' | 'tall';

/** Narrow: a small window, or a touch screen below 1000 px. */
export const NARROW_MEDIA = '(max-width: 519px), (pointer: coarse) and (max-width: 999px)';
/** Width only: an on-screen keyboard changes the height, never the width. */
export const MEDIUM_MIN_WIDTH = 600;
export const MEDIUM_MEDIA = `(min-width: ${MEDIUM_MIN_WIDTH}px)`;
export const SHORT_MEDIA = '(orientation: landscape) and (max-height: 600px)';

export function classifyLayout(narrow: boolean, wideEnough: boolean, short: boolean): LayoutClass {
  if (!narrow) return 'expanded';
  if (!wideEnough) return 'compact';
  return short ? 'short' : 'tall';
}

/** The three conditions of the layout class and the window width they were read at. */
export interface LayoutConditions {
  narrow: boolean;
  wideEnough: boolean;
  short: boolean;
  width: number;
}

/**
 * The conditions to apply after a new reading: while someone types and the width stays, the
 * narrow and short conditions are held (an on-screen keyboard changes only the height); a new
 * width (the device turned) applies at once.
 */
export function layoutConditionsToApply(applied: LayoutConditions, measured: LayoutConditions, typing: boolean): LayoutConditions {
  if (!typing || measured.width !== applied.width) return measured;
  return { ...measured, narrow: applied.narrow, short: applied.short };
}

export const HIDDEN_PANELS_KEY = 'zeku:hiddenPanels';
export const HIDDEN_VIEWS_KEY = 'zeku:hiddenViews';

const PANELS: readonly Panel[] = ['tags', 'notes', 'tasks'];
export const TASKS_COLUMN_MIN_WIDTH = 1100;
export const TAGS_COLUMN_MIN_WIDTH = 820;

/** While nothing is stored: below 1100 px the tasks column is hidden, below 820 px the library too. */
export function defaultHiddenPanels(windowWidth: number): Set<Panel> {
  const hidden = new Set<Panel>();
  if (windowWidth < TASKS_COLUMN_MIN_WIDTH) hidden.add('tasks');
  if (windowWidth < TAGS_COLUMN_MIN_WIDTH) hidden.add('tags');
  return hidden;
}

export function readSetting(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeSetting(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // A device preference that cannot be stored is only forgotten at the next start.
  }
}

/** A stored JSON array, or none when it is missing or unreadable. */
function readArray(key: string): unknown[] | null {
  const raw = readSetting(key);
  if (raw === null) return null;
  try {
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

/** The stored hidden columns, or the width defaults while nothing readable is stored. */
export function readHiddenPanels(windowWidth: number): Set<Panel> {
  const stored = readArray(HIDDEN_PANELS_KEY);
  if (!stored) return defaultHiddenPanels(windowWidth);
  return new Set(PANELS.filter((panel) => stored.includes(panel)));
}

export function writeHiddenPanels(hidden: ReadonlySet<Panel>): void {
  writeSetting(HIDDEN_PANELS_KEY, JSON.stringify(PANELS.filter((panel) => hidden.has(panel))));
}

export function togglePanel(hidden: ReadonlySet<Panel>, panel: Panel): Set<Panel> {
  const next = new Set(hidden);
  if (next.has(panel)) next.delete(panel);
  else next.add(panel);
  return next;
}

// One snapshot for every reader (the view switcher, the settings), kept while the stored value
// stays the same, so a change shows everywhere at once.
let hiddenViews: { raw: string | null; views: ReadonlySet<OptionalView> } | null = null;
const hiddenViewListeners = new Set<() => void>();

/** The hidden optional views; unknown values are dropped. */
export function readHiddenViews(): ReadonlySet<OptionalView> {
  const raw = readSetting(HIDDEN_VIEWS_KEY);
  if (hiddenViews?.raw !== raw) hiddenViews = { raw, views: new Set((readArray(HIDDEN_VIEWS_KEY) ?? []).filter(isOptionalView)) };
  return hiddenViews.views;
}

/** Hides a shown optional view or shows a hidden one, and tells every reader. */
export function toggleHiddenView(view: OptionalView): void {
  const current = readHiddenViews();
  writeSetting(HIDDEN_VIEWS_KEY, JSON.stringify(OPTIONAL_VIEWS.filter((each) => (each === view ? !current.has(each) : current.has(each)))));
  for (const listener of [...hiddenViewListeners]) listener();
}

export function subscribeHiddenViews(listener: () => void): () => void {
  hiddenViewListeners.add(listener);
  return () => hiddenViewListeners.delete(listener);
}
