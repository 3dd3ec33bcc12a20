// The calendar's device preferences: week start, calendar system, the enabled views, the current
// view and the shelves' open state. Week start and calendar system are announced as window events,
// so every open grid follows a change at once; the enabled views keep one snapshot for every reader.
import { readDevicePreference, writeDevicePreference } from '../devicePreference';
import type { CalendarSystem } from './calendarSystem';
import { CALENDAR_VIEWS, type CalendarView, type WeekStart } from './dates';

export const WEEK_START_KEY = 'zeku:weekStart';
export const WEEK_START_EVENT = 'zeku:week-start';
export const CALENDAR_SYSTEM_KEY = 'zeku:calendar-system';
export const CALENDAR_SYSTEM_EVENT = 'zeku:calendar-system';
export const CALENDAR_VIEWS_KEY = 'zeku:calendarViews.v3';
export const CURRENT_VIEW_KEY = 'zeku-calendar-view';
export const SHELF_KEYS = { unscheduled: 'zeku-calendar-unscheduled-open', overdue: 'zeku-calendar-overdue-open' } as const;
export type CalendarShelf = keyof typeof SHELF_KEYS;

/** Only the stored word "sunday" means Sunday. */
export function readWeekStart(): WeekStart {
  return readDevicePreference(WEEK_START_KEY) === 'sunday' ? 'sunday' : 'monday';
}

function announce<T>(event: string, value: T): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(event, { detail: value }));
}

function subscribeEvent(event: string, listener: () => void): () => void {
  if (typeof window === 'undefined') return () => {};
  window.addEventListener(event, listener);
  return () => window.removeEventListener(event, listener);
}

export function writeWeekStart(value: WeekStart): void {
  writeDevicePreference(WEEK_START_KEY, value);
  announce(WEEK_START_EVENT, value);
}

export function subscribeWeekStart(listener: () => void): () => void {
  return subscribeEvent(WEEK_START_EVENT, listener);
}

/** Only the stored word "hijri" selects the Hijri calendar. */
export function readCalendarSystem(): CalendarSystem {
  return readDevicePreference(CALENDAR_SYSTEM_KEY) === 'hijri' ? 'hijri' : 'gregorian';
}

export function writeCalendarSystem(value: CalendarSystem): void {
  writeDevicePreference(CALENDAR_SYSTEM_KEY, value);
  announce(CALENDAR_SYSTEM_EVENT, value);
}

export function subscribeCalendarSystem(listener: () => void): () => void {
  return subscribeEvent(CALENDAR_SYSTEM_EVENT, listener);
}

export function isCalendarView(value: unknown): value is CalendarView {
  return typeof value === 'string' && (CALENDAR_VIEWS as readonly string[]).includes(value);
}

/** The stored list, in the canonical order; missing, unreadable or empty means all five. */
export function parseCalendarViews(raw: string | null): readonly CalendarView[] {
  let stored: unknown = null;
  try {
    stored = raw === null ? null : JSON.parse(raw);
  } catch {
    stored = null;
  }
  const named = Array.isArray(stored) ? CALENDAR_VIEWS.filter((view) => stored.includes(view)) : [];
  return named.length > 0 ? named : CALENDAR_VIEWS;
}

let viewsSnapshot: { raw: string | null; views: readonly CalendarView[] } | null = null;
const viewListeners = new Set<() => void>();

export function readCalendarViews(): readonly CalendarView[] {
  const raw = readDevicePreference(CALENDAR_VIEWS_KEY);
  if (viewsSnapshot?.raw !== raw) viewsSnapshot = { raw, views: parseCalendarViews(raw) };
  return viewsSnapshot.views;
}

/** Switches a view on or off; the last one left stays on. */
export function toggleCalendarView(view: CalendarView): void {
  const current = readCalendarViews();
  const next = current.includes(view) ? current.filter((each) => each !== view) : CALENDAR_VIEWS.filter((each) => each === view || current.includes(each));
  if (next.length === 0) return;
  writeDevicePreference(CALENDAR_VIEWS_KEY, JSON.stringify(next));
  for (const listener of [...viewListeners]) listener();
}

export function subscribeCalendarViews(listener: () => void): () => void {
  viewListeners.add(listener);
  return () => viewListeners.delete(listener);
}

/** The stored view when it is enabled, else the first enabled one (`day` if none). */
export function initialCalendarView(enabled: readonly CalendarView[]): CalendarView {
  const stored = readDevicePreference(CURRENT_VIEW_KEY);
  if (isCalendarView(stored) && enabled.includes(stored)) return stored;
  return enabled[0] ?? 'day';
}

export function writeCurrentCalendarView(view: CalendarView): void {
  writeDevicePreference(CURRENT_VIEW_KEY, view);
}

export function readShelfOpen(shelf: CalendarShelf): boolean {
  return readDevicePreference(SHELF_KEYS[shelf]) === 'true';
}

export function writeShelfOpen(shelf: CalendarShelf, open: boolean): void {
  writeDevicePreference(SHELF_KEYS[shelf], open ? 'true' : 'false');
}

