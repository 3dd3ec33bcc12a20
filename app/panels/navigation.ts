// The shell's navigation state as plain data: the main views, the note filter and the note history
// of this window. No views and no storage here; the shell holds the state and these functions
// compute its next value.
import type { Id } from '../../core/ids';

/** Every main view, in the one order used everywhere. */
export const MAIN_VIEWS = ['note', 'tasks', 'calendar', 'kanban', 'canvas', 'cards'] as const;
export type MainView = (typeof MAIN_VIEWS)[number];

/** The views that settings can hide, in this order. */
export const OPTIONAL_VIEWS = ['calendar', 'kanban', 'canvas', 'cards'] as const;
export type OptionalView = (typeof OPTIONAL_VIEWS)[number];

/**
 * The main views this build can show. A view comes into this list with its own screen: none is
 * offered as a placeholder page.
 */
export const BUILT_VIEWS: readonly MainView[] = ['note', 'tasks', 'calendar', 'kanban'];

export function isOptionalView(value: unknown): value is OptionalView {
  return typeof value === 'string' && (OPTIONAL_VIEWS as readonly string[]).includes(value);
}

/**
 * What is shown for the chosen view: tasks are a column on the desktop, a hidden optional view
 * shows the note view (the choice is kept, so showing it again brings it back), and a view this
 * build cannot draw shows the note view too.
 */
export function effectiveView(mainView: MainView, hiddenViews: ReadonlySet<OptionalView>, narrow: boolean): MainView {
  if (mainView === 'tasks') return narrow && BUILT_VIEWS.includes('tasks') ? 'tasks' : 'note';
  if (isOptionalView(mainView) && hiddenViews.has(mainView)) return 'note';
  return BUILT_VIEWS.includes(mainView) ? mainView : 'note';
}

/** The buttons of the view switcher: the built views in order, tasks (a column) and hidden ones left out. */
export function switcherViews(hiddenViews: ReadonlySet<OptionalView>): MainView[] {
  return MAIN_VIEWS.filter((view) => view !== 'tasks' && BUILT_VIEWS.includes(view) && !(isOptionalView(view) && hiddenViews.has(view)));
}


/** The note history of one window; never stored. */
export interface NoteHistory {
  readonly back: readonly Id[];
  readonly forward: readonly Id[];
}

export const EMPTY_HISTORY: NoteHistory = { back: [], forward: [] };

/** Opening `next` with history recorded: the open note goes on the back stack, forward is emptied. */
export function recordOpening(history: NoteHistory, open: Id | null, next: Id | null): NoteHistory {
  if (next === open) return history;
  return { back: open ? [...history.back, open] : history.back, forward: [] };
}

export interface HistoryStep {
  history: NoteHistory;
  /** The note to open, or none when no entry names an active note. */
  target: Id | null;
}

/**
 * Back or Forward: entries are taken from the top of that stack until one names an active note;
 * the ones passed on the way are dropped. When one is found the open note goes on the other stack.
 * When none is, the open note and the other stack stay as they were.
 */
export function stepHistory(
  history: NoteHistory,
  open: Id | null,
  direction: 'back' | 'forward',
  isActive: (id: Id) => boolean,
): HistoryStep {
  const from = [...(direction === 'back' ? history.back : history.forward)];
  const other = direction === 'back' ? history.forward : history.back;
  let target: Id | null = null;
  while (from.length > 0) {
    const id = from.pop()!;
    if (isActive(id)) {
      target = id;
      break;
    }
  }
  const otherAfter = target !== null && open ? [...other, open] : [...other];
  const next = direction === 'back' ? { back: from, forward: otherAfter } : { back: otherAfter, forward: from };
  return { history: next, target };
}

/** Whitespace runs become one space; the result is what a wiki target names. */
export function cleanWikiTarget(raw: string): string {
  return raw.trim().replace(/\s+/g, ' ');
}

/** Picks a random active note, leaving out the open one when there is another; none when there are none. */
export function pickRandomNote(candidates: readonly Id[], open: Id | null, random: () => number = Math.random): Id | null {
  const pool = candidates.length > 1 ? candidates.filter((id) => id !== open) : [...candidates];
  if (pool.length === 0) return null;
  return pool[Math.min(pool.length - 1, Math.floor(random() * pool.length))] ?? null;
}
