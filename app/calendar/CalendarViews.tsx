// The calendar's scales: the range views (day, three days, week) as columns of days, the month as a
// grid with cards in its cells, and the year as twelve mini-months with a day's counts. Every day
// carries `data-calendar-date`, so a task dropped on it moves there.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { CalendarDate, Task } from '../../core/model';
import { tr } from '../i18n';
import { DayComposer } from './CalendarCard';
import { dayCounts } from './calendarDays';
import { calendarDayNumber, calendarMonthName, formatCalendarLabel, sameCalendarMonth, shiftCalendarMonth, startOfCalendarYear, type CalendarSystem } from './calendarSystem';
import { capitalise, type CalendarView, type WeekStart } from './dates';
import { MonthGrid } from './MonthGrid';

export interface CardStyle {
  checkbox: boolean;
  compact?: boolean;
}

export interface ViewProps {
  view: CalendarView;
  anchor: CalendarDate;
  dates: readonly CalendarDate[];
  today: CalendarDate;
  byDate: ReadonlyMap<CalendarDate, Task[]>;
  locale: string;
  weekStart: WeekStart;
  system: CalendarSystem;
  card(task: Task, style: CardStyle): ReactNode;
  create(date: CalendarDate, title: string): void;
  /** Shows a day in the day view, or a month in the month view. */
  openDay(date: CalendarDate): void;
  openMonth(date: CalendarDate): void;
}

const fullDate = (date: CalendarDate, locale: string, system: CalendarSystem) => formatCalendarLabel(date, locale, system, { day: true, month: 'long', year: true });

function DayColumn({ date, props, composer, checkbox }: { date: CalendarDate; props: ViewProps; composer: boolean; checkbox: boolean }) {
  const { view, today, byDate, locale, system } = props;
  const cards = byDate.get(date) ?? [];
  return (
    <section className={date === today ? 'calendar-day today' : 'calendar-day'} data-calendar-date={date} aria-label={fullDate(date, locale, system)}>
      <header className="calendar-day-head">
        <span className="calendar-day-weekday">{formatCalendarLabel(date, locale, system, { weekday: 'short' })}</span>
        <span className="calendar-day-number">{calendarDayNumber(date, system)}</span>
        {view !== 'day' && <span className="calendar-day-month">{formatCalendarLabel(date, locale, system, { month: 'short' })}</span>}
      </header>
      {composer && <DayComposer date={date} label={fullDate(date, locale, system)} onCreate={props.create} />}
      <div className="calendar-day-cards">
        {cards.length === 0 ? <p className="calendar-free">{tr('free')}</p> : cards.map((task) => props.card(task, { checkbox }))}
      </div>
    </section>
  );
}

/** Day, three days, and the desktop week of two rows of seven (the first five times as tall). */
export function RangeView(props: ViewProps) {
  const { view, dates } = props;
  if (view === 'week') {
    const rows = [dates.slice(0, 7), dates.slice(7, 14)];
    return (
      <div className="calendar-range week">
        {rows.map((row, index) => (
          <div key={index} className={index === 0 ? 'calendar-week-row first' : 'calendar-week-row'}>
            {row.map((date) => (
              <DayColumn key={date} date={date} props={props} composer={index === 0} checkbox={false} />
            ))}
          </div>
        ))}
      </div>
    );
  }
  return (
    <div className={`calendar-range ${view === 'day' ? 'day' : 'three'}`}>
      {dates.map((date) => (
        <DayColumn key={date} date={date} props={props} composer checkbox />
      ))}
    </div>
  );
}

export function MonthView(props: ViewProps) {
  const { anchor, today, byDate, locale, weekStart, system } = props;
  return (
    <MonthGrid
      className="calendar-month"
      month={anchor}
      today={today}
      weekStart={weekStart}
      system={system}
      onSelect={props.openDay}
      renderDay={(date) => (
        <div className="month-cell-body">
          <DayComposer compact date={date} label={fullDate(date, locale, system)} onCreate={props.create} />
          {(byDate.get(date) ?? []).map((task) => props.card(task, { checkbox: false, compact: true }))}
        </div>
      )}
    />
  );
}

/** The year's wider layout: four mini-months to a row from this width on. */
export const YEAR_WIDE_MIN = 780;

export function YearView(props: ViewProps) {
  const { anchor, today, byDate, locale, weekStart, system } = props;
  const root = useRef<HTMLDivElement>(null);
  const [wide, setWide] = useState(false);
  useLayoutEffect(() => {
    const element = root.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setWide(element.getBoundingClientRect().width >= YEAR_WIDE_MIN));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const first = startOfCalendarYear(anchor, system);
  const months = Array.from({ length: 12 }, (_, i) => shiftCalendarMonth(first, i, system));
  return (
    <div ref={root} className={wide ? 'calendar-year wide' : 'calendar-year'}>
      {months.map((month) => (
        <section key={month} className="calendar-mini-month">
          <button type="button" className="calendar-mini-title" onClick={() => props.openMonth(month)}>
            {capitalise(calendarMonthName(month, locale, system))}
          </button>
          <MonthGrid
            compact
            month={month}
            today={today}
            weekStart={weekStart}
            system={system}
            onSelect={props.openDay}
            renderDay={(date) => {
              if (!sameCalendarMonth(date, month, system)) return null;
              const counts = dayCounts(byDate.get(date));
              const label = tr('completed-value-remaining-value', { done: counts.done, pending: counts.pending });
              return (
                <span className={counts.done + counts.pending === 0 ? 'year-counts empty' : 'year-counts'} role="img" aria-label={label} title={label}>
                  <span className="year-done">{counts.done}</span>
                  <span className="year-pending">{counts.pending}</span>
                </span>
              );
            }}
          />
        </section>
      ))}
    </div>
  );
}
