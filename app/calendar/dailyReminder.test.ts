import { afterEach, beforeEach, expect, test } from 'vitest';
import { installLocalStorage } from '../testing/localStorage';
import { markDailyReminderShown, reminderDayKey, shouldShowDailyReminder } from './dailyReminder';

const zone = process.env.TZ;
beforeEach(() => {
  installLocalStorage();
});
afterEach(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

const at = (y: number, m: number, d: number, h: number, min = 0) => new Date(y, m - 1, d, h, min).getTime();

test.each([
  ['UTC', [2026, 3, 5, 5, 59], '2026-03-04'],
  ['UTC', [2026, 3, 5, 6, 0], '2026-03-05'],
  ['UTC', [2026, 3, 1, 1, 0], '2026-02-28'],
  ['UTC', [2026, 1, 1, 0, 30], '2025-12-31'],
  ['UTC', [2026, 3, 5, 23, 59], '2026-03-05'],
  // The night the clocks go forward in Berlin: 06:00 on the wall clock still turns the day.
  ['Europe/Berlin', [2026, 3, 29, 6, 0], '2026-03-29'],
  ['Europe/Berlin', [2026, 3, 29, 5, 59], '2026-03-28'],
  ['Europe/Berlin', [2026, 10, 25, 6, 0], '2026-10-25'],
] as const)('in %s the wall clock %o belongs to reminder day %s', (tz, [y, m, d, h, min], expected) => {
  process.env.TZ = tz;
  expect(reminderDayKey(at(y, m, d, h, min))).toBe(expected);
});

test('seen at 07:00, the reminder stays away at 05:59 the next morning and comes back at 06:00', () => {
  process.env.TZ = 'UTC';
  expect(shouldShowDailyReminder('default', at(2026, 3, 4, 7, 0))).toBe(true);
  markDailyReminderShown('default', at(2026, 3, 4, 7, 0));
  expect(localStorage.getItem('zeku-daily-reminder-shown:default')).toBe('2026-03-04');
  expect(shouldShowDailyReminder('default', at(2026, 3, 4, 22, 0))).toBe(false);
  expect(shouldShowDailyReminder('default', at(2026, 3, 5, 5, 59))).toBe(false);
  expect(shouldShowDailyReminder('default', at(2026, 3, 5, 6, 0))).toBe(true);
  // Per space.
  expect(shouldShowDailyReminder('other', at(2026, 3, 4, 22, 0))).toBe(true);
});

test('the key older builds wrote still counts as shown', () => {
  process.env.TZ = 'UTC';
  localStorage.setItem('zeku-long-will-shown:default', '2026-03-04');
  expect(shouldShowDailyReminder('default', at(2026, 3, 4, 9, 0))).toBe(false);
  expect(shouldShowDailyReminder('default', at(2026, 3, 5, 9, 0))).toBe(true);
});
