// A month as six weeks: weekday headings for the week start, then 42 day cells. Every cell names its
// date in `data-calendar-date`, so each is a drop zone for a dragged task; what a day holds is drawn
// under its number by the caller.
import { memo, useMemo, type ReactNode } from 'react';
import { localeTag, useLanguage } from '../i18n';
import { calendarDayNumber, formatCalendarLabel, monthGridDatesForSystem, sameCalendarMonth, type CalendarSystem } from './calendarSystem';
import { weekdayHeadings, type CalendarDate, type WeekStart } from './dates';
import './calendar.css';

export interface MonthGridProps {
  /** Any day of the month to show (by the calendar system). */
  month: CalendarDate;
  selected?: CalendarDate | null;
  today: CalendarDate;
  compact?: boolean;
  weekStart: WeekStart;
  system: CalendarSystem;
  /** One-letter weekday headings. */
  narrowWeekdays?: boolean;
  renderDay?(date: CalendarDate): ReactNode;
  onSelect?(date: CalendarDate): void;
  className?: string;
}

export const MonthGrid = memo(function MonthGrid({ month, selected, today, compact, weekStart, system, narrowWeekdays, renderDay, onSelect, className }: MonthGridProps) {
  const [language] = useLanguage();
  const locale = localeTag(language);
  const dates = useMemo(() => monthGridDatesForSystem(month, weekStart, system), [month, weekStart, system]);
  const headings = useMemo(() => weekdayHeadings(locale, weekStart, narrowWeekdays ? 'narrow' : compact ? 'compact' : 'short'), [locale, weekStart, narrowWeekdays, compact]);
  const classes = ['month-grid'];
  if (compact) classes.push('compact');
  if (className) classes.push(className);
  return (
    <div className={classes.join(' ')} data-week-start={weekStart}>
      {headings.map((name, i) => (
        <div key={i} className="month-grid-weekday" aria-hidden="true">
          {name}
        </div>
      ))}
      {dates.map((date, index) => {
        const outside = !sameCalendarMonth(date, month, system);
        const cell = ['month-cell'];
        if (outside) cell.push('outside');
        if (date === today) cell.push('today');
        if (date === selected) cell.push('selected');
        return (
          // A compact grid's cells hold nothing of their own, so a new month takes over the old one's
          // elements; the full grid's cells keep their date, and with it what is typed in them.
          <div key={compact ? index : date} className={cell.join(' ')} data-calendar-date={date}>
            <button
              type="button"
              className="month-day"
              aria-label={formatCalendarLabel(date, locale, system, { weekday: 'long', day: true, month: 'long', year: true })}
              aria-pressed={date === selected ? true : undefined}
              aria-current={date === today ? 'date' : undefined}
              tabIndex={compact && outside ? -1 : undefined}
              onClick={onSelect ? () => onSelect(date) : undefined}
            >
              {calendarDayNumber(date, system)}
            </button>
            {renderDay?.(date)}
          </div>
        );
      })}
    </div>
  );
});
