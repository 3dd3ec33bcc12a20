import { afterEach, beforeEach, expect, test } from 'vitest';
import { installLocalStorage } from '../testing/localStorage';
import { writeLanguage } from '../i18n';
import {
  addDays,
  addMonths,
  calendarPeriodTitle,
  datesForView,
  NARROW_WEEK_DAYS,
  formatCalendarDate,
  formatShortDate,
  monthGridDates,
  parseCalendarDate,
  shiftCalendarAnchor,
  startOfWeek,
  weekday,
  weekdayHeadings,
  type CalendarView,
} from './dates';

const zone = process.env.TZ;
beforeEach(() => {
  installLocalStorage();
  writeLanguage('en');
});
afterEach(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

test.each([
  ['2026-03-05', true],
  ['2024-02-29', true],
  ['2025-02-29', false],
  ['2026-02-30', false],
  ['2026-13-01', false],
  ['2026-3-5', false],
  ['2026-03-05T00:00', false],
  [' 2026-03-05', false],
  ['0099-05-01', true],
])('%s parses: %s, and formats back to itself', (text, valid) => {
  const parsed = parseCalendarDate(text);
  expect(parsed !== null).toBe(valid);
  if (parsed) {
    expect(parsed.getHours()).toBe(12);
    expect(formatCalendarDate(parsed)).toBe(text);
  }
});

test.each([
  ['2026-01-31', 1, '2026-02-28'],
  ['2024-01-31', 1, '2024-02-29'],
  ['2024-02-29', 12, '2025-02-28'],
  ['2026-03-31', -1, '2026-02-28'],
  ['2024-03-30', -1, '2024-02-29'],
  ['2026-12-15', 1, '2027-01-15'],
  ['2026-01-15', -1, '2025-12-15'],
  ['2026-05-31', 1, '2026-06-30'],
  ['2026-08-31', -14, '2025-06-30'],
])('%s plus %i months is %s', (date, months, expected) => {
  expect(addMonths(date, months)).toBe(expected);
});

test.each(['Europe/Berlin', 'America/Sao_Paulo', 'Australia/Lord_Howe', 'UTC'])('days are counted by the calendar across daylight-saving changes in %s', (tz) => {
  process.env.TZ = tz;
  // Spring and autumn changes of 2018 in both hemispheres (São Paulo then changed at midnight).
  let date = '2018-01-01';
  for (let i = 0; i < 365; i++) {
    const next = addDays(date, 1);
    expect(parseCalendarDate(next)!.getDate()).not.toBe(parseCalendarDate(date)!.getDate());
    expect(addDays(next, -1)).toBe(date);
    date = next;
  }
  expect(date).toBe('2019-01-01');
});

test.each([
  // 1 March 2026 is a Sunday; 1 February 2026 too; 1 May 2026 is a Friday.
  ['2026-03-17', 'monday', '2026-02-23', '2026-04-05'],
  ['2026-03-17', 'sunday', '2026-03-01', '2026-04-11'],
  ['2026-05-01', 'monday', '2026-04-27', '2026-06-07'],
  ['2026-05-31', 'sunday', '2026-04-26', '2026-06-06'],
] as const)('the month grid of %s with a %s start runs from %s to %s, whole weeks of that start', (month, start, first, last) => {
  const grid = monthGridDates(month, start);
  expect(grid).toHaveLength(42);
  expect([grid[0], grid[41]]).toEqual([first, last]);
  grid.forEach((date, i) => {
    if (i > 0) expect(addDays(grid[i - 1]!, 1)).toBe(date);
    if (i % 7 === 0) expect(weekday(date)).toBe(start === 'monday' ? 1 : 0);
  });
  expect(grid.indexOf(`${month.slice(0, 8)}01`)).toBeLessThan(7);
});

test.each([
  ['2026-03-15', 'monday', '2026-03-09'],
  ['2026-03-15', 'sunday', '2026-03-15'],
  ['2026-03-16', 'monday', '2026-03-16'],
  ['2026-03-16', 'sunday', '2026-03-15'],
  ['2026-03-21', 'sunday', '2026-03-15'],
] as const)('the week of %s starting on %s begins %s', (date, start, expected) => {
  expect(startOfWeek(date, start)).toBe(expected);
});

test('views: the 3-day view keeps the anchor in the middle, the week has 14 days from its start', () => {
  expect(datesForView('day', '2026-03-05', 'monday')).toEqual(['2026-03-05']);
  expect(datesForView('3day', '2026-03-01', 'monday')).toEqual(['2026-02-28', '2026-03-01', '2026-03-02']);
  const week = datesForView('week', '2026-03-05', 'sunday');
  expect([week.length, week[0], week[13]]).toEqual([14, '2026-03-01', '2026-03-14']);
  // The narrow shell's week: the seven days of the anchor's week.
  expect(datesForView('week', '2026-03-05', 'monday', NARROW_WEEK_DAYS)).toEqual(['2026-03-02', '2026-03-03', '2026-03-04', '2026-03-05', '2026-03-06', '2026-03-07', '2026-03-08']);
  expect(datesForView('year', '2024-07-01', 'monday')).toHaveLength(366);
});

test.each([
  ['day', '2026-03-05', 1, '2026-03-06'],
  ['3day', '2026-03-05', -1, '2026-03-04'],
  ['week', '2026-03-05', 1, '2026-03-12'],
  ['month', '2026-01-31', 1, '2026-02-28'],
  ['year', '2024-02-29', 1, '2025-02-28'],
] as const)('moving the %s view of %s by %i gives %s', (view, anchor, step, expected) => {
  expect(shiftCalendarAnchor(view, anchor, step)).toBe(expected);
});

test.each([
  ['2026-03-05', 'today'],
  ['2026-03-06', 'tomorrow'],
  ['2026-03-04', 'yesterday'],
  ['2026-03-07', 'Mar 7'],
  ['2027-01-01', 'Jan 1'],
])('%s is written "%s" on 5 March 2026', (date, text) => {
  expect(formatShortDate(date, '2026-03-05', 'en-US')).toBe(text);
});

test('the short date says today in the interface language', () => {
  writeLanguage('ru');
  expect([formatShortDate('2026-03-05', '2026-03-05', 'ru-RU'), formatShortDate('2026-03-09', '2026-03-05', 'ru-RU')]).toEqual(['сегодня', '9 мар.']);
});

const TODAY = '2026-03-05';
const title = (view: CalendarView, anchor: string, locale: string, compact = false) =>
  calendarPeriodTitle(view, anchor, datesForView(view, anchor, 'monday'), locale, { compact, today: TODAY });

test.each([
  // year, month, one day, a range within a month, across months, across years
  ['en-US', ['2026', 'March 2026', 'March 5, 2026', '4–6 March 2026', 'Feb 28 — Mar 2, 2026', 'Dec 28, 2026 — Jan 10, 2027']],
  ['ru-RU', ['2026', 'Март 2026', '5 марта 2026 г.', '4–6 марта 2026', '28 февр. — 2 мар., 2026', '28 дек. 2026 г. — 10 янв. 2027 г.']],
  ['kk-Cyrl-KZ', ['2026', 'Наурыз 2026', '2026 ж. 5 наурыз', '4–6 наурыз 2026', '28 ақп. — 2 нау., 2026', '2026 ж. 28 жел. — 2027 ж. 10 қаң.']],
  ['kk-Latn-KZ', ['2026', 'Nauriz 2026', '2026 j. 5 nauriz', '4–6 nauriz 2026', '28 aqp. — 2 nau., 2026', '2026 j. 28 jel. — 2027 j. 10 qang.']],
])('period titles in %s', (locale, expected) => {
  expect([
    title('year', TODAY, locale),
    title('month', TODAY, locale),
    title('day', TODAY, locale),
    title('3day', TODAY, locale),
    title('3day', '2026-03-01', locale),
    title('week', '2026-12-28', locale),
  ]).toEqual(expected);
});

test('compact titles use short months and leave out the current year', () => {
  expect([title('month', TODAY, 'en-US', true), title('3day', TODAY, 'en-US', true), title('3day', '2026-03-01', 'en-US', true), title('day', TODAY, 'en-US', true)]).toEqual([
    'Mar',
    '4–6 Mar',
    'Feb 28 — Mar 2',
    'Mar 5',
  ]);
  expect([title('month', '2027-03-05', 'ru-RU', true), title('week', '2026-12-28', 'en-US', true)]).toEqual(['Март 2027', 'Dec 28, 2026 — Jan 10, 2027']);
});

test.each([
  ['en-US', 'monday', 'short', ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']],
  ['en-US', 'sunday', 'short', ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']],
  ['en-US', 'sunday', 'narrow', ['S', 'M', 'T', 'W', 'T', 'F', 'S']],
  ['ru-RU', 'monday', 'compact', ['пн', 'вт', 'ср', 'чт', 'пт', 'сб', 'вс']],
  ['kk-Latn-KZ', 'monday', 'short', ['ds', 'ss', 'sr', 'bs', 'jm', 'sb', 'js']],
] as const)('weekday headings in %s starting on %s (%s)', (locale, start, form, expected) => {
  expect(weekdayHeadings(locale, start, form)).toEqual(expected);
});
