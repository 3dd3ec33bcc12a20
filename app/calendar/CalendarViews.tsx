// The calendar's scales: the range views (day, three days, week) as columns of days, the month as a
// grid with cards in its cells, and the year as twelve mini-months with a day's counts. Every day
// carries `data-calendar-date`, so a task dropped on it moves there. Each day is drawn on its own
// and kept while its cards stay the same, so moving a period redraws only the days that change.
import { memo, useCallback } from 'react';
import type { CalendarDate, Task } from '../../core/model';
import { tr } from '../i18n';
import { DayComposer } from './CalendarCard';
import { dayCounts } from './calendarDays';
import { calendarDayNumber, calendarMonthName, formatCalendarLabel, sameCalendarMonth, shiftCalendarMonth, startOfCalendarYear, type CalendarSystem } from './calendarSystem';
import { DayCards, type RenderCard } from './DayCards';
import { capitalise, type CalendarView, type WeekStart } from './dates';
import { MonthGrid } from './MonthGrid';
import type { LayoutClass } from '../panels/layout';

export type { CardStyle } from './DayCards';

/**
 * What every day shares; one object while none of it changes, the same for every view, so a view
 * shown again keeps the days it had.
 */
export interface DayShared {
  today: CalendarDate;
  locale: string;
  system: CalendarSystem;
  renderCard: RenderCard;
  /** A card to draw wherever it is, because the focus is about to go to it. */
  reveal: string | null;
  create(date: CalendarDate, title: string): void;
}

export interface ViewProps {
  view: CalendarView;
  anchor: CalendarDate;
  dates: readonly CalendarDate[];
  today: CalendarDate;
  byDate: ReadonlyMap<CalendarDate, readonly Task[]>;
  locale: string;
  weekStart: WeekStart;
  system: CalendarSystem;
  layout: LayoutClass;
  shared: DayShared;
  /** Shows a day in the day view, or a month in the month view. */
  openDay(date: CalendarDate): void;
  openMonth(date: CalendarDate): void;
}

const NO_TASKS: readonly Task[] = [];

const fullDate = (date: CalendarDate, locale: string, system: CalendarSystem) => formatCalendarLabel(date, locale, system, { day: true, month: 'long', year: true });

const RANGE_CARD = { checkbox: true };
const WEEK_CARD = { checkbox: false };
const MONTH_CARD = { checkbox: false, compact: true };

interface DayColumnProps {
  date: CalendarDate;
  tasks: readonly Task[];
  composer: boolean;
  checkbox: boolean;
  /** The month's name beside the day's number: wherever the days shown are more than one. */
  monthName: boolean;
  shared: DayShared;
}

const DayColumn = memo(function DayColumn({ date, tasks, composer, checkbox, monthName, shared }: DayColumnProps) {
  const { today, locale, system } = shared;
  return (
    <section className={date === today ? 'calendar-day today' : 'calendar-day'} data-calendar-date={date} aria-label={fullDate(date, locale, system)}>
      <header className="calendar-day-head">
        <span className="calendar-day-weekday">{formatCalendarLabel(date, locale, system, { weekday: 'short' })}</span>
        <span className="calendar-day-number">{calendarDayNumber(date, system)}</span>
        {monthName && <span className="calendar-day-month">{formatCalendarLabel(date, locale, system, { month: 'short' })}</span>}
      </header>
      {composer && <DayComposer date={date} label={fullDate(date, locale, system)} onCreate={shared.create} />}
      <DayCards
        className="calendar-day-cards"
        tasks={tasks}
        style={checkbox ? RANGE_CARD : WEEK_CARD}
        renderCard={shared.renderCard}
        reveal={shared.reveal}
        empty={<p className="calendar-free">{tr('free')}</p>}
        box={composer ? 'with-composer' : 'without'}
      />
    </section>
  );
});

/**
 * Day, three days, and the week: on the desktop two rows of seven (the first five times as tall),
 * in the narrow shell one row of seven that scrolls sideways.
 */
export function RangeView({ view, dates, byDate, layout, shared }: ViewProps) {
  const column = (date: CalendarDate, composer: boolean, checkbox: boolean) => (
    <DayColumn key={date} date={date} tasks={byDate.get(date) ?? NO_TASKS} composer={composer} checkbox={checkbox} monthName={view !== 'day'} shared={shared} />
  );
  if (view === 'week' && layout !== 'expanded') {
    return (
      <div className="calendar-range week narrow" data-owns-swipe="">
        {dates.map((date) => column(date, true, false))}
      </div>
    );
  }
  if (view === 'week') {
    // One grid of fourteen days, not a box per row: a move by a week keeps the seven days that both
    // weeks show, with their cards, as they rise to the first row, and draws only the seven new ones.
    return <div className="calendar-range week">{dates.map((date, index) => column(date, index < 7, false))}</div>;
  }
  return <div className={`calendar-range ${view === 'day' ? 'day' : 'three'}`}>{dates.map((date) => column(date, true, true))}</div>;
}

const MonthCellBody = memo(function MonthCellBody({ date, tasks, shared }: { date: CalendarDate; tasks: readonly Task[]; shared: DayShared }) {
  return (
    <div className="month-cell-body">
      <DayComposer compact date={date} label={fullDate(date, shared.locale, shared.system)} onCreate={shared.create} />
      <DayCards className="month-cell-cards" tasks={tasks} style={MONTH_CARD} renderCard={shared.renderCard} reveal={shared.reveal} />
    </div>
  );
});

export function MonthView({ anchor, today, byDate, weekStart, system, shared, openDay }: ViewProps) {
  const renderDay = useCallback((date: CalendarDate) => <MonthCellBody date={date} tasks={byDate.get(date) ?? NO_TASKS} shared={shared} />, [byDate, shared]);
  return <MonthGrid className="calendar-month" month={anchor} today={today} weekStart={weekStart} system={system} onSelect={openDay} renderDay={renderDay} />;
}

function DayCountsBadge({ day }: { day: readonly Task[] | undefined }) {
  const counts = dayCounts(day);
  const label = tr('completed-value-remaining-value', { done: counts.done, pending: counts.pending });
  const empty = counts.done + counts.pending === 0;
  // A year is 365 of these, laid out again on every move: the done count is the badge's own text and
  // the style sheet draws the remaining one from the attribute, and an empty day's two zeros are one
  // text, so a day costs as few boxes as it can.
  return (
    <span className={empty ? 'year-counts empty' : 'year-counts'} role="img" aria-label={label} title={label} data-pending={empty ? undefined : counts.pending}>
      {empty ? '0 0' : counts.done}
    </span>
  );
}

interface MiniMonthProps {
  month: CalendarDate;
  layout: LayoutClass;
  today: CalendarDate;
  byDate: ReadonlyMap<CalendarDate, readonly Task[]>;
  locale: string;
  weekStart: WeekStart;
  system: CalendarSystem;
  openDay(date: CalendarDate): void;
  openMonth(date: CalendarDate): void;
}

const MiniMonth = memo(function MiniMonth({ month, layout, today, byDate, locale, weekStart, system, openDay, openMonth }: MiniMonthProps) {
  const renderDay = useCallback((date: CalendarDate) => (sameCalendarMonth(date, month, system) ? <DayCountsBadge day={byDate.get(date)} /> : null), [month, system, byDate]);
  // In the narrow shell a press anywhere on the mini-month, its name and days included, opens the month.
  const narrow = layout !== 'expanded';
  return (
    <section className="calendar-mini-month" onClick={narrow ? () => openMonth(month) : undefined}>
      <button type="button" className="calendar-mini-title" onClick={narrow ? undefined : () => openMonth(month)}>
        {capitalise(calendarMonthName(month, locale, system))}
      </button>
      <MonthGrid
        compact
        month={month}
        today={today}
        weekStart={weekStart}
        system={system}
        narrowWeekdays={layout === 'short'}
        onSelect={narrow ? undefined : openDay}
        renderDay={renderDay}
      />
    </section>
  );
});

export function YearView({ anchor, layout, today, byDate, locale, weekStart, system, openDay, openMonth }: ViewProps) {
  const first = startOfCalendarYear(anchor, system);
  const months = Array.from({ length: 12 }, (_, i) => shiftCalendarMonth(first, i, system));
  return (
    <div className="calendar-year">
      {months.map((month, index) => (
        // By place in the year: the next year's months take over these elements.
        <MiniMonth key={index} month={month} layout={layout} today={today} byDate={byDate} locale={locale} weekStart={weekStart} system={system} openDay={openDay} openMonth={openMonth} />
      ))}
    </div>
  );
}
