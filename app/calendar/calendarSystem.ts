// The calendar systems: Gregorian, and the Hijri calendar as the platform's Intl computes it (the
// Islamic calendar, read for each date at 12:00 UTC). Stored dates stay Gregorian; the Hijri system
// changes only labels and the month and year boundaries of the grids. No views here.
import { qslText } from '../i18n/qsl';
import {
  addDays,
  addMonths,
  calendarPeriodTitle,
  capitalise,
  datesForView,
  dayRun,
  daysBetween,
  formatDate,
  formatterFor,
  GRID_DAYS,
  isLatinKazakh,
  monthName,
  sameMonth,
  shiftCalendarAnchor,
  startOfMonth,
  startOfWeek,
  utcNoon,
  type CalendarDate,
  type CalendarView,
  type TitleOptions,
  type WeekStart,
} from './dates';

export type CalendarSystem = 'gregorian' | 'hijri';
export const CALENDAR_SYSTEMS: readonly CalendarSystem[] = ['gregorian', 'hijri'];

export interface HijriParts {
  year: number;
  month: number;
  day: number;
}

const ISLAMIC = '-u-ca-islamic';
// The longest walk to a Hijri month's first day; a month never has more than 30 days.
const MONTH_WALK = 35;

const hijriCache = new Map<CalendarDate, HijriParts>();

export function hijriParts(date: CalendarDate): HijriParts {
  const cached = hijriCache.get(date);
  if (cached) return cached;
  const parts = formatterFor(`en-US${ISLAMIC}-nu-latn`, { year: 'numeric', month: 'numeric', day: 'numeric' }).formatToParts(utcNoon(date));
  const read = (type: string) => Number.parseInt(parts.find((part) => part.type === type)?.value ?? '', 10);
  const result = { year: read('year'), month: read('month'), day: read('day') };
  hijriCache.set(date, result);
  return result;
}

/** The number a grid shows for a day. */
export function calendarDayNumber(date: CalendarDate, system: CalendarSystem): number {
  return system === 'hijri' ? hijriParts(date).day : Number(date.slice(8));
}

export function sameCalendarMonth(a: CalendarDate, b: CalendarDate, system: CalendarSystem): boolean {
  if (system === 'gregorian') return sameMonth(a, b);
  const x = hijriParts(a);
  const y = hijriParts(b);
  return x.year === y.year && x.month === y.month;
}

export function startOfCalendarMonth(date: CalendarDate, system: CalendarSystem): CalendarDate {
  if (system === 'gregorian') return startOfMonth(date);
  let at = date;
  for (let i = 0; i < MONTH_WALK && hijriParts(at).day !== 1; i++) at = addDays(at, -1);
  return at;
}

/** Whole months forward or back: Gregorian keeps the day (clamped); Hijri lands on a month's first day. */
export function shiftCalendarMonth(date: CalendarDate, months: number, system: CalendarSystem): CalendarDate {
  if (system === 'gregorian') return addMonths(date, months);
  let at = startOfCalendarMonth(date, system);
  const direction = months < 0 ? -1 : 1;
  for (let step = 0; step < Math.abs(months); step++) {
    const left = hijriParts(at);
    for (let i = 0; i < MONTH_WALK; i++) {
      at = addDays(at, direction);
      const parts = hijriParts(at);
      if (parts.day === 1 && (parts.month !== left.month || parts.year !== left.year)) break;
    }
  }
  return at;
}

export function startOfCalendarYear(date: CalendarDate, system: CalendarSystem): CalendarDate {
  if (system === 'gregorian') return `${date.slice(0, 4)}-01-01`;
  return shiftCalendarMonth(startOfCalendarMonth(date, system), -(hijriParts(date).month - 1), system);
}

export function monthGridDatesForSystem(month: CalendarDate, weekStart: WeekStart, system: CalendarSystem): CalendarDate[] {
  return dayRun(startOfWeek(startOfCalendarMonth(month, system), weekStart), GRID_DAYS);
}

/** The days a view shows in a calendar system. */
export function calendarViewDates(view: CalendarView, anchor: CalendarDate, weekStart: WeekStart, system: CalendarSystem, weekDays?: number): CalendarDate[] {
  if (system === 'gregorian') return datesForView(view, anchor, weekStart, weekDays);
  if (view === 'month') return monthGridDatesForSystem(anchor, weekStart, system);
  if (view === 'year') {
    const first = startOfCalendarYear(anchor, system);
    return dayRun(first, daysBetween(first, shiftCalendarMonth(first, 12, system)));
  }
  return datesForView(view, anchor, weekStart, weekDays);
}

/** In the Latin Kazakh interface the platform would give Hijri months in Cyrillic. */
const LATIN_KAZAKH_HIJRI_MONTHS = {
  long: ['Muharram', 'Safar', 'Rabi al-aual', 'Rabi as-sani', 'Jumada al-aual', 'Jumada as-sani', 'Rajab', 'Shaghban', 'Ramazan', 'Shaual', 'Zulqaghda', 'Zulhijja'],
  short: ['Muh', 'Saf', 'Rabi I', 'Rabi II', 'Jum I', 'Jum II', 'Raj', 'Shagh', 'Ram', 'Shau', 'Zulq', 'Zulh'],
} as const;

export function calendarMonthName(date: CalendarDate, locale: string, system: CalendarSystem, form: 'long' | 'short' = 'long'): string {
  if (system === 'gregorian') return monthName(date, locale, form);
  if (isLatinKazakh(locale)) return LATIN_KAZAKH_HIJRI_MONTHS[form][hijriParts(date).month - 1] ?? '';
  return formatDate(date, `${locale}${ISLAMIC}`, { month: form });
}

export interface LabelParts {
  weekday?: 'long' | 'short';
  day?: boolean;
  month?: 'long' | 'short';
  year?: boolean;
}

// Grids redraw hundreds of labels at a time (the year view announces every day); each is formatted once.
const LABEL_CACHE_LIMIT = 50_000;
const labels = new Map<string, string>();

/** A date's label in the locale and calendar system. */
export function formatCalendarLabel(date: CalendarDate, locale: string, system: CalendarSystem, parts: LabelParts): string {
  const key = `${locale}|${system}|${parts.weekday ?? ''}|${parts.day ? 'd' : ''}|${parts.month ?? ''}|${parts.year ? 'y' : ''}|${date}`;
  let label = labels.get(key);
  if (label === undefined) {
    if (labels.size >= LABEL_CACHE_LIMIT) labels.clear();
    label = labelOf(date, locale, system, parts);
    labels.set(key, label);
  }
  return label;
}

function labelOf(date: CalendarDate, locale: string, system: CalendarSystem, parts: LabelParts): string {
  const options: Intl.DateTimeFormatOptions = {
    ...(parts.weekday ? { weekday: parts.weekday } : {}),
    ...(parts.day ? { day: 'numeric' } : {}),
    ...(parts.month ? { month: parts.month } : {}),
    ...(parts.year ? { year: 'numeric' } : {}),
  };
  if (system === 'gregorian') return formatDate(date, locale, options);
  if (!isLatinKazakh(locale)) return formatDate(date, `${locale}${ISLAMIC}`, options);
  const hijri = hijriParts(date);
  const words: string[] = [];
  if (parts.weekday) words.push(qslText(formatterFor('kk-Cyrl-KZ', { weekday: parts.weekday }).format(utcNoon(date))));
  if (parts.day) words.push(String(hijri.day));
  if (parts.month) words.push(LATIN_KAZAKH_HIJRI_MONTHS[parts.month][hijri.month - 1] ?? '');
  if (parts.year) words.push(String(hijri.year));
  return words.join(' ');
}

/** Month and year views move by the system's months; the others by days. */
export function shiftCalendarViewAnchor(view: CalendarView, anchor: CalendarDate, step: number, system: CalendarSystem): CalendarDate {
  if (system === 'hijri' && (view === 'month' || view === 'year')) return shiftCalendarMonth(anchor, step * (view === 'year' ? 12 : 1), system);
  return shiftCalendarAnchor(view, anchor, step);
}

export function calendarViewTitle(
  view: CalendarView,
  anchor: CalendarDate,
  dates: readonly CalendarDate[],
  locale: string,
  system: CalendarSystem,
  options: TitleOptions = {},
): string {
  if (system === 'gregorian') return calendarPeriodTitle(view, anchor, dates, locale, options);
  if (view === 'year') return String(hijriParts(anchor).year);
  if (view === 'month') return `${capitalise(calendarMonthName(anchor, locale, system))} ${hijriParts(anchor).year}`;
  const first = dates[0] ?? anchor;
  const last = dates[dates.length - 1] ?? anchor;
  if (first === last) return capitalise(formatCalendarLabel(first, locale, system, { day: true, month: 'long', year: true }));
  return capitalise(
    `${formatCalendarLabel(first, locale, system, { day: true, month: 'short' })} — ${formatCalendarLabel(last, locale, system, { day: true, month: 'short', year: true })}`,
  );
}

