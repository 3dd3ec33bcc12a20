import { beforeEach, expect, test } from 'vitest';
import { installLocalStorage } from '../testing/localStorage';
import {
  CALENDAR_VIEWS_KEY,
  initialCalendarView,
  parseCalendarViews,
  readCalendarSystem,
  readCalendarViews,
  readShelfOpen,
  readWeekStart,
  subscribeCalendarSystem,
  subscribeCalendarViews,
  subscribeWeekStart,
  toggleCalendarView,
  writeCalendarSystem,
  writeCurrentCalendarView,
  writeShelfOpen,
  writeWeekStart,
} from './calendarPrefs';

beforeEach(() => {
  installLocalStorage();
  // The window the preferences announce their changes on.
  (globalThis as { window?: EventTarget }).window = new EventTarget();
});

test.each([
  [null, 'monday', 'gregorian'],
  ['sunday', 'sunday', 'gregorian'],
  ['Sunday', 'monday', 'gregorian'],
  ['hijri', 'monday', 'hijri'],
  ['islamic', 'monday', 'gregorian'],
])('stored %o reads as week start %s and system %s', (stored, weekStart, system) => {
  if (stored !== null) {
    localStorage.setItem('zeku:weekStart', stored);
    localStorage.setItem('zeku:calendar-system', stored);
  }
  expect([readWeekStart(), readCalendarSystem()]).toEqual([weekStart, system]);
});

test('changing the week start or the calendar system is stored and announced to every grid', () => {
  const heard: string[] = [];
  const offWeek = subscribeWeekStart(() => heard.push(`week ${readWeekStart()}`));
  const offSystem = subscribeCalendarSystem(() => heard.push(`system ${readCalendarSystem()}`));
  writeWeekStart('sunday');
  writeCalendarSystem('hijri');
  offWeek();
  offSystem();
  writeWeekStart('monday');
  expect(heard).toEqual(['week sunday', 'system hijri']);
  expect(localStorage.getItem('zeku:weekStart')).toBe('monday');
});

test.each([
  [null, ['day', '3day', 'week', 'month', 'year']],
  ['not json', ['day', '3day', 'week', 'month', 'year']],
  ['[]', ['day', '3day', 'week', 'month', 'year']],
  ['["fortnight"]', ['day', '3day', 'week', 'month', 'year']],
  ['["year","day","fortnight"]', ['day', 'year']],
  ['{"0":"day"}', ['day', '3day', 'week', 'month', 'year']],
])('stored views %o read as %o', (raw, views) => {
  expect(parseCalendarViews(raw)).toEqual(views);
});

test('switching views off never removes the last one, and every reader shares one snapshot', () => {
  let told = 0;
  const off = subscribeCalendarViews(() => told++);
  for (const view of ['day', '3day', 'month', 'year'] as const) toggleCalendarView(view);
  expect(readCalendarViews()).toEqual(['week']);
  toggleCalendarView('week');
  expect(readCalendarViews()).toEqual(['week']);
  expect(readCalendarViews()).toBe(readCalendarViews());
  toggleCalendarView('day');
  expect(JSON.parse(localStorage.getItem(CALENDAR_VIEWS_KEY)!)).toEqual(['day', 'week']);
  expect(told).toBe(5);
  off();
});

test('the current view is the stored one while enabled, else the first enabled', () => {
  expect(initialCalendarView(['3day', 'week'])).toBe('3day');
  writeCurrentCalendarView('month');
  expect(initialCalendarView(['day', 'month'])).toBe('month');
  expect(initialCalendarView(['week', 'year'])).toBe('week');
  expect(initialCalendarView([])).toBe('day');
});

test('the shelves are closed until opened, and remember it', () => {
  expect([readShelfOpen('unscheduled'), readShelfOpen('overdue')]).toEqual([false, false]);
  writeShelfOpen('overdue', true);
  expect([readShelfOpen('unscheduled'), readShelfOpen('overdue')]).toEqual([false, true]);
  expect(localStorage.getItem('zeku-calendar-overdue-open')).toBe('true');
});
