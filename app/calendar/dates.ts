// Gregorian date arithmetic over calendar dates ("YYYY-MM-DD", a day in the user's local sense),
// and the period titles of the calendar's views. Arithmetic runs on local dates set to 12:00, so a
// daylight-saving change never moves a day; formatting uses the same day at 12:00 UTC in UTC, so
// the device's time zone never changes a label. No views here.
import type { CalendarDate } from '../../core/model';
import { qslText } from '../i18n/qsl';
import { tr } from '../i18n';

export type { CalendarDate };

/** The calendar's scales, in their one order. */
export const CALENDAR_VIEWS = ['day', '3day', 'week', 'month', 'year'] as const;
export type CalendarView = (typeof CALENDAR_VIEWS)[number];

export type WeekStart = 'monday' | 'sunday';

const DATE_SHAPE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The day at local noon, or none unless the text is exactly a real date (no 30 February). */
export function parseCalendarDate(value: string): Date | null {
  const match = DATE_SHAPE.exec(value);
  if (!match) return null;
  const date = new Date(2000, 0, 1, 12);
  // setFullYear, because the Date constructor reads years below 100 as 19xx.
  date.setFullYear(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return formatCalendarDate(date) === value ? date : null;
}

const pad = (value: number, width: number): string => String(value).padStart(width, '0');

/** The local day of a moment: the year padded to four digits, month and day to two. */
export function formatCalendarDate(date: Date): CalendarDate {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

export function todayCalendarDate(now: number = Date.now()): CalendarDate {
  return formatCalendarDate(new Date(now));
}

/** The date at local noon; a malformed date here is a caller's bug, not input to forgive. */
function noon(date: CalendarDate): Date {
  const parsed = parseCalendarDate(date);
  if (!parsed) throw new Error(`not a calendar date: ${date}`);
  return parsed;
}

interface Ymd {
  year: number;
  month: number;
  day: number;
}

function ymd(date: CalendarDate): Ymd {
  const at = noon(date);
  return { year: at.getFullYear(), month: at.getMonth() + 1, day: at.getDate() };
}

function fromYmd(year: number, month: number, day: number): CalendarDate {
  const date = new Date(2000, 0, 1, 12);
  date.setFullYear(year, month - 1, day);
  return formatCalendarDate(date);
}

export function addDays(date: CalendarDate, days: number): CalendarDate {
  const at = noon(date);
  at.setDate(at.getDate() + days);
  return formatCalendarDate(at);
}

function daysInMonth(year: number, month: number): number {
  const last = new Date(2000, 0, 1, 12);
  last.setFullYear(year, month, 0);
  return last.getDate();
}

/** Keeps the day of the month, clamped to the target month's length: 31 January + 1 is the last of February. */
export function addMonths(date: CalendarDate, months: number): CalendarDate {
  const { year, month, day } = ymd(date);
  const index = year * 12 + (month - 1) + months;
  const toYear = Math.floor(index / 12);
  const toMonth = index - toYear * 12 + 1;
  return fromYmd(toYear, toMonth, Math.min(day, daysInMonth(toYear, toMonth)));
}

export function startOfMonth(date: CalendarDate): CalendarDate {
  return `${date.slice(0, 8)}01`;
}

/** Weekday counted from Sunday as 0. */
export function weekday(date: CalendarDate): number {
  return noon(date).getDay();
}

export function startOfWeek(date: CalendarDate, weekStart: WeekStart): CalendarDate {
  const day = weekday(date);
  return addDays(date, -(weekStart === 'sunday' ? day : (day + 6) % 7));
}

/** `count` consecutive days from `first`. */
export function dayRun(first: CalendarDate, count: number): CalendarDate[] {
  const days: CalendarDate[] = [];
  const at = noon(first);
  for (let i = 0; i < count; i++) {
    days.push(formatCalendarDate(at));
    at.setDate(at.getDate() + 1);
  }
  return days;
}

export const GRID_DAYS = 42;

/** 42 days from the start of the week holding the month's first day. */
export function monthGridDates(month: CalendarDate, weekStart: WeekStart): CalendarDate[] {
  return dayRun(startOfWeek(startOfMonth(month), weekStart), GRID_DAYS);
}

/** Whole days from `a` to `b` (negative when `b` is earlier). */
export function daysBetween(a: CalendarDate, b: CalendarDate): number {
  const from = ymd(a);
  const to = ymd(b);
  return Math.round((Date.UTC(to.year, to.month - 1, to.day) - Date.UTC(from.year, from.month - 1, from.day)) / 86_400_000);
}

/** The days a view shows: the 3-day view keeps the anchor in the middle, so yesterday stays in sight. */
/** The desktop week shows two weeks; the narrow shell's one, scrolling sideways. */
export const DESKTOP_WEEK_DAYS = 14;
export const NARROW_WEEK_DAYS = 7;

export function datesForView(view: CalendarView, anchor: CalendarDate, weekStart: WeekStart, weekDays: number = DESKTOP_WEEK_DAYS): CalendarDate[] {
  switch (view) {
    case 'day':
      return [anchor];
    case '3day':
      return dayRun(addDays(anchor, -1), 3);
    case 'week':
      return dayRun(startOfWeek(anchor, weekStart), weekDays);
    case 'month':
      return monthGridDates(anchor, weekStart);
    case 'year': {
      const first = `${anchor.slice(0, 4)}-01-01`;
      return dayRun(first, daysBetween(first, addMonths(first, 12)));
    }
  }
}

export function shiftCalendarAnchor(view: CalendarView, anchor: CalendarDate, step: number): CalendarDate {
  switch (view) {
    case 'day':
    case '3day':
      return addDays(anchor, step);
    case 'week':
      return addDays(anchor, 7 * step);
    case 'month':
      return addMonths(anchor, step);
    case 'year':
      return addMonths(anchor, 12 * step);
  }
}

export function sameMonth(a: CalendarDate, b: CalendarDate): boolean {
  return a.slice(0, 7) === b.slice(0, 7);
}

// Formatting

const formatters = new Map<string, Intl.DateTimeFormat>();

/** One formatter per locale and option set: making them is the slow part of formatting. */
export function formatterFor(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale}|${JSON.stringify(options)}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, { ...options, timeZone: 'UTC' });
    formatters.set(key, formatter);
  }
  return formatter;
}

/** The date at 12:00 UTC, as a moment for the formatters. */
export function utcNoon(date: CalendarDate): number {
  const { year, month, day } = ymd(date);
  const at = new Date(Date.UTC(2000, 0, 1, 12));
  at.setUTCFullYear(year, month - 1, day);
  return at.getTime();
}

/** The platform writes Kazakh in Cyrillic whatever the script asked for. */
export function isLatinKazakh(locale: string): boolean {
  return /^kk-Latn\b/i.test(locale);
}

/** A formatted text in the interface's script. */
export function inScript(text: string, locale: string): string {
  return isLatinKazakh(locale) ? qslText(text) : text;
}

export function formatDate(date: CalendarDate, locale: string, options: Intl.DateTimeFormatOptions): string {
  return inScript(formatterFor(locale, options).format(utcNoon(date)), locale);
}

export function capitalise(text: string): string {
  return text.charAt(0).toLocaleUpperCase() + text.slice(1);
}

/** The month's name on its own (the nominative, where a language has cases). */
export function monthName(date: CalendarDate, locale: string, form: 'long' | 'short' = 'long'): string {
  return formatDate(date, locale, { month: form });
}

/** The month's name as it stands inside a date ("марта" rather than "март"). */
function monthInDate(date: CalendarDate, locale: string, form: 'long' | 'short'): string {
  const part = formatterFor(locale, { day: 'numeric', month: form })
    .formatToParts(utcNoon(date))
    .find((each) => each.type === 'month');
  return inScript(part?.value ?? '', locale);
}

// A Sunday: the reference week the weekday names are read from.
const REFERENCE_SUNDAY = '2024-01-07';

/** The seven grid headings for the week start: short names without their dot, cut to two letters when compact, or the narrow one-letter names. */
export function weekdayHeadings(locale: string, weekStart: WeekStart, form: 'short' | 'compact' | 'narrow'): string[] {
  const first = weekStart === 'sunday' ? 0 : 1;
  return Array.from({ length: 7 }, (_, i) => {
    const date = addDays(REFERENCE_SUNDAY, first + i);
    if (form === 'narrow') return formatDate(date, locale, { weekday: 'narrow' });
    const name = formatDate(date, locale, { weekday: 'short' }).replace('.', '');
    return form === 'compact' ? name.slice(0, 2) : name;
  });
}

/** "today", "tomorrow", "yesterday", else the day number and the short month. */
export function formatShortDate(date: CalendarDate, today: CalendarDate, locale: string): string {
  const distance = daysBetween(today, date);
  if (distance === 0) return tr('today-2');
  if (distance === 1) return tr('tomorrow');
  if (distance === -1) return tr('yesterday');
  return formatDate(date, locale, { day: 'numeric', month: 'short' });
}

export interface TitleOptions {
  /** A phone held upright: short month names, the year only when it is not the current one. */
  compact?: boolean;
  /** The current day, for the compact form's year. */
  today?: CalendarDate;
}

/** A range's title: across years, across months, or within one month. */
function rangeTitle(first: CalendarDate, last: CalendarDate, locale: string, options: TitleOptions): string {
  const compact = options.compact === true;
  const currentYear = (options.today ?? todayCalendarDate()).slice(0, 4);
  const showYear = !compact || first.slice(0, 4) !== currentYear || last.slice(0, 4) !== currentYear;
  const year = first.slice(0, 4) === last.slice(0, 4) ? String(Number(first.slice(0, 4))) : null;
  if (year === null) {
    const each = (date: CalendarDate) => formatDate(date, locale, { day: 'numeric', month: 'short', ...(showYear ? { year: 'numeric' } : {}) });
    return `${each(first)} — ${each(last)}`;
  }
  if (!sameMonth(first, last)) {
    const each = (date: CalendarDate) => formatDate(date, locale, { day: 'numeric', month: 'short' });
    return showYear ? `${each(first)} — ${each(last)}, ${year}` : `${each(first)} — ${each(last)}`;
  }
  const days = `${Number(first.slice(8))}–${Number(last.slice(8))}`;
  if (compact) return `${days} ${monthInDate(first, locale, 'short')}${showYear ? ` ${year}` : ''}`;
  return `${days} ${monthInDate(first, locale, 'long')} ${year}`;
}

/** The title over a Gregorian view: the year, the month, one day, or the range of days shown. */
export function calendarPeriodTitle(view: CalendarView, anchor: CalendarDate, dates: readonly CalendarDate[], locale: string, options: TitleOptions = {}): string {
  const compact = options.compact === true;
  const currentYear = (options.today ?? todayCalendarDate()).slice(0, 4);
  const withYear = !compact || anchor.slice(0, 4) !== currentYear;
  if (view === 'year') return String(Number(anchor.slice(0, 4)));
  if (view === 'month') {
    const name = capitalise(monthName(anchor, locale, compact ? 'short' : 'long'));
    return withYear ? `${name} ${Number(anchor.slice(0, 4))}` : name;
  }
  const first = dates[0] ?? anchor;
  const last = dates[dates.length - 1] ?? anchor;
  if (first === last) {
    return capitalise(formatDate(first, locale, { day: 'numeric', month: compact ? 'short' : 'long', ...(withYear ? { year: 'numeric' } : {}) }));
  }
  return capitalise(rangeTitle(first, last, locale, options));
}
