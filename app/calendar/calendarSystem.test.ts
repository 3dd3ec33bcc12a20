import { expect, test } from 'vitest';
import { addDays, dayRun, daysBetween, weekday } from './dates';
import {
  calendarMonthName,
  calendarViewDates,
  calendarViewTitle,
  formatCalendarLabel,
  type LabelParts as LabelShape,
  monthGridDatesForSystem,
  sameCalendarMonth,
  shiftCalendarMonth,
  shiftCalendarViewAnchor,
  startOfCalendarMonth,
  startOfCalendarYear,
} from './calendarSystem';

// The platform's own Islamic calendar, read independently of the module: Hijri dates differ
// between ICU versions, so the runtime's answer is the reference.
const reference = new Intl.DateTimeFormat('en-u-ca-islamic-nu-latn', { timeZone: 'UTC', year: 'numeric', month: 'numeric', day: 'numeric' });
function intlHijri(date: string): { year: number; month: number; day: number } {
  const [y, m, d] = date.split('-').map(Number) as [number, number, number];
  const parts = reference.formatToParts(new Date(Date.UTC(y, m - 1, d, 12)));
  const read = (type: string) => Number(parts.find((p) => p.type === type)!.value);
  return { year: read('year'), month: read('month'), day: read('day') };
}
const monthIndex = (h: { year: number; month: number }) => h.year * 12 + h.month - 1;

// Six Gregorian years, about six Hijri years: every month boundary in them.
const DAYS = dayRun('2023-01-01', daysBetween('2023-01-01', '2029-01-01'));

test('every day of 2023–2028 finds the first day of its Hijri month as Intl gives it', () => {
  for (const date of DAYS) {
    const start = startOfCalendarMonth(date, 'hijri');
    const here = intlHijri(date);
    expect(intlHijri(start)).toEqual({ year: here.year, month: here.month, day: 1 });
    expect(daysBetween(start, date)).toBe(here.day - 1);
    expect(sameCalendarMonth(start, date, 'hijri')).toBe(true);
    expect(sameCalendarMonth(addDays(start, -1), date, 'hijri')).toBe(false);
  }
});

test('shifting by Hijri months lands on the first day of the month that many months away', () => {
  for (const date of DAYS.filter((_, i) => i % 5 === 0)) {
    const here = monthIndex(intlHijri(date));
    for (const months of [1, -1, 12, -12, 3]) {
      const shifted = shiftCalendarMonth(date, months, 'hijri');
      const there = intlHijri(shifted);
      expect([there.day, monthIndex(there) - here]).toEqual([1, months]);
    }
  }
});

test('the Hijri year starts on the first of Muharram of the same Hijri year', () => {
  for (const date of DAYS.filter((_, i) => i % 11 === 0)) {
    const start = intlHijri(startOfCalendarYear(date, 'hijri'));
    expect(start).toEqual({ year: intlHijri(date).year, month: 1, day: 1 });
  }
});

test.each(['monday', 'sunday'] as const)('a Hijri month grid (%s start) opens with the week holding the first day of the Hijri month', (weekStart) => {
  for (const date of DAYS.filter((_, i) => i % 9 === 0)) {
    const grid = monthGridDatesForSystem(date, weekStart, 'hijri');
    const first = startOfCalendarMonth(date, 'hijri');
    expect(grid).toHaveLength(42);
    expect(weekday(grid[0]!)).toBe(weekStart === 'monday' ? 1 : 0);
    expect(grid.indexOf(first)).toBeGreaterThanOrEqual(0);
    expect(grid.indexOf(first)).toBeLessThan(7);
    expect(grid).toEqual(dayRun(grid[0]!, 42));
  }
});

test('the month and year views move by Hijri months, the others by days', () => {
  const anchor = '2026-03-05';
  const next = shiftCalendarViewAnchor('month', anchor, 1, 'hijri');
  expect(monthIndex(intlHijri(next)) - monthIndex(intlHijri(anchor))).toBe(1);
  expect(intlHijri(next).day).toBe(1);
  const year = shiftCalendarViewAnchor('year', anchor, -1, 'hijri');
  expect(monthIndex(intlHijri(year)) - monthIndex(intlHijri(anchor))).toBe(-12);
  expect(shiftCalendarViewAnchor('3day', anchor, 1, 'hijri')).toBe('2026-03-06');
  expect(shiftCalendarViewAnchor('week', anchor, -1, 'hijri')).toBe('2026-02-26');
  const yearDays = calendarViewDates('year', anchor, 'monday', 'hijri');
  expect(intlHijri(yearDays[0]!)).toEqual({ year: intlHijri(anchor).year, month: 1, day: 1 });
  expect(intlHijri(addDays(yearDays[yearDays.length - 1]!, 1))).toEqual({ year: intlHijri(anchor).year + 1, month: 1, day: 1 });
});

const LATIN_MONTHS = ['Muharram', 'Safar', 'Rabi al-aual', 'Rabi as-sani', 'Jumada al-aual', 'Jumada as-sani', 'Rajab', 'Shaghban', 'Ramazan', 'Shaual', 'Zulqaghda', 'Zulhijja'];
const LATIN_SHORT = ['Muh', 'Saf', 'Rabi I', 'Rabi II', 'Jum I', 'Jum II', 'Raj', 'Shagh', 'Ram', 'Shau', 'Zulq', 'Zulh'];

test('Hijri month names: the platform\'s in each locale, the fixed list in Latin Kazakh', () => {
  let month = startOfCalendarMonth('2026-01-01', 'hijri');
  for (let i = 0; i < 12; i++) {
    const number = intlHijri(month).month;
    expect(calendarMonthName(month, 'kk-Latn-KZ', 'hijri')).toBe(LATIN_MONTHS[number - 1]);
    expect(calendarMonthName(month, 'kk-Latn-KZ', 'hijri', 'short')).toBe(LATIN_SHORT[number - 1]);
    for (const locale of ['en-US', 'ru-RU', 'kk-Cyrl-KZ']) {
      const platform = new Intl.DateTimeFormat(`${locale}-u-ca-islamic`, { timeZone: 'UTC', month: 'long' }).format(new Date(`${month}T12:00:00Z`));
      expect(calendarMonthName(month, locale, 'hijri')).toBe(platform);
    }
    month = shiftCalendarMonth(month, 1, 'hijri');
  }
});

test('Hijri labels and titles follow the platform, and in Latin Kazakh are assembled in Latin letters', () => {
  const date = '2026-03-05';
  const h = intlHijri(date);
  const platform = (locale: string, options: Intl.DateTimeFormatOptions) =>
    new Intl.DateTimeFormat(`${locale}-u-ca-islamic`, { ...options, timeZone: 'UTC' }).format(new Date(`${date}T12:00:00Z`));
  for (const locale of ['en-US', 'ru-RU', 'kk-Cyrl-KZ']) {
    expect(formatCalendarLabel(date, locale, 'hijri', { day: true, month: 'long', year: true })).toBe(platform(locale, { day: 'numeric', month: 'long', year: 'numeric' }));
  }
  const latin = formatCalendarLabel(date, 'kk-Latn-KZ', 'hijri', { weekday: 'short', day: true, month: 'long', year: true });
  expect(latin).toBe(`bs ${h.day} ${LATIN_MONTHS[h.month - 1]} ${h.year}`);
  expect(latin).toMatch(/^[\x20-\x7e]+$/);
  // Titles: the Hijri year, the Hijri month and year, and a range of days.
  const dates = calendarViewDates('3day', date, 'monday', 'hijri');
  expect(calendarViewTitle('year', date, [], 'en-US', 'hijri')).toBe(String(h.year));
  expect(calendarViewTitle('month', date, [], 'kk-Latn-KZ', 'hijri')).toBe(`${LATIN_MONTHS[h.month - 1]} ${h.year}`);
  expect(calendarViewTitle('3day', date, dates, 'kk-Latn-KZ', 'hijri')).toBe(`${h.day - 1} ${LATIN_SHORT[h.month - 1]} — ${h.day + 1} ${LATIN_SHORT[h.month - 1]} ${h.year}`);
  expect(calendarViewTitle('month', date, [], 'ru-RU', 'hijri')).toMatch(new RegExp(`^[А-Я][а-я]+ ${h.year}$`));
});

test('a label asked for in one calendar system is never served from the other', () => {
  const date = '2026-03-05';
  const platform = (locale: string, system: 'gregorian' | 'hijri', options: Intl.DateTimeFormatOptions) =>
    new Intl.DateTimeFormat(system === 'hijri' ? `${locale}-u-ca-islamic` : locale, { ...options, timeZone: 'UTC' }).format(new Date(`${date}T12:00:00Z`));
  const shapes: [LabelShape, Intl.DateTimeFormatOptions][] = [
    [{ day: true, month: 'long', year: true }, { day: 'numeric', month: 'long', year: 'numeric' }],
    [{ weekday: 'long', day: true, month: 'short' }, { weekday: 'long', day: 'numeric', month: 'short' }],
    [{ month: 'long' }, { month: 'long' }],
  ];
  // Back and forth, as a person switching the setting would: each answer is the system's own.
  for (const locale of ['en-US', 'ru-RU', 'kk-Cyrl-KZ']) {
    for (const [parts, options] of shapes) {
      for (const system of ['gregorian', 'hijri', 'gregorian', 'hijri'] as const) {
        expect([locale, system, formatCalendarLabel(date, locale, system, parts)]).toEqual([locale, system, platform(locale, system, options)]);
      }
    }
  }
  // And the two systems do give different labels for this date, so the comparison can tell them apart.
  expect(formatCalendarLabel(date, 'en-US', 'hijri', { month: 'long' })).not.toBe(formatCalendarLabel(date, 'en-US', 'gregorian', { month: 'long' }));
});
