// A due date's button and its pop-over: the month of the value (or of today), a compact Gregorian
// grid, "Today" and "No date". The pop-over is measured and placed before it is first painted, and
// stays inside its caller's element tree, so a menu that holds it does not count its presses as
// outside.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { CalendarDate } from '../../core/model';
import { localeTag, tr, useLanguage } from '../i18n';
import { Icon } from '../panels/ui/icons';
import { takesKeys } from '../panels/ui/takesKeys';
import { MonthGrid } from './MonthGrid';
import { useWeekStart } from './useCalendarPrefs';
import { addMonths, capitalise, formatShortDate, monthName, todayCalendarDate } from './dates';
import { popoverPlace } from './popoverPlace';
import './calendar.css';

export interface DatePickerProps {
  value: CalendarDate | undefined;
  onChange(value: CalendarDate | null): void;
  variant: 'icon' | 'menu';
  preferAbove?: boolean;
}

export function DatePicker({ value, onChange, variant, preferAbove }: DatePickerProps) {
  const [language] = useLanguage();
  const locale = localeTag(language);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const today = todayCalendarDate();
  const short = value === undefined ? null : formatShortDate(value, today, locale);
  const face =
    variant === 'icon' ? (
      <>
        <Icon name="calendar" />
        {short !== null && <span className="date-picker-value">{short}</span>}
      </>
    ) : short !== null ? (
      tr('date-value', { date: short })
    ) : (
      tr('add-date')
    );
  return (
    <>
      <button
        ref={button}
        type="button"
        className={variant === 'icon' ? 'icon-button date-picker-button' : 'menu-item date-picker-button'}
        role={variant === 'menu' ? 'menuitem' : undefined}
        tabIndex={variant === 'menu' ? -1 : undefined}
        title={variant === 'icon' ? tr(value ? 'change-due-date' : 'add-due-date') : undefined}
        aria-label={variant === 'icon' ? tr(value ? 'change-task-due-date' : 'add-a-due-date-to-task') : undefined}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        {face}
      </button>
      {open && (
        <DatePopover
          value={value}
          today={today}
          anchor={button}
          preferAbove={preferAbove === true}
          onClose={() => setOpen(false)}
          onChoose={(next) => {
            setOpen(false);
            onChange(next);
          }}
        />
      )}
    </>
  );
}

interface DatePopoverProps {
  value: CalendarDate | undefined;
  today: CalendarDate;
  anchor: React.RefObject<HTMLButtonElement | null>;
  preferAbove: boolean;
  onClose(): void;
  onChoose(value: CalendarDate | null): void;
}

function DatePopover({ value, today, anchor, preferAbove, onClose, onChoose }: DatePopoverProps) {
  const [language] = useLanguage();
  const locale = localeTag(language);
  const weekStart = useWeekStart();
  const [month, setMonth] = useState(value ?? today);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const panel = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  // Measured while hidden, placed before the first paint that shows it.
  useLayoutEffect(() => {
    const box = anchor.current?.getBoundingClientRect();
    const own = panel.current?.getBoundingClientRect();
    if (!box || !own) return;
    setPlace(popoverPlace(box, { width: own.width, height: own.height }, { width: window.innerWidth, height: window.innerHeight }, preferAbove));
  }, [anchor, preferAbove]);

  useEffect(() => {
    const outside = (target: EventTarget | null) => !(target instanceof Node && (panel.current?.contains(target) || anchor.current?.contains(target)));
    const onPress = (event: PointerEvent) => {
      if (outside(event.target)) close.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || !takesKeys(panel.current)) return;
      // Spent here: a menu or dialog beneath keeps standing.
      event.preventDefault();
      event.stopPropagation();
      close.current();
    };
    const onResize = () => close.current();
    document.addEventListener('pointerdown', onPress, true);
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('resize', onResize);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('resize', onResize);
    };
  }, [anchor]);

  return (
    <div
      ref={panel}
      className="date-popover"
      role="dialog"
      aria-label={tr('choose-date')}
      data-testid="date-popover"
      style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, visibility: 'hidden' }}
      onPointerDown={(event) => event.stopPropagation()}
    >
      <header className="date-popover-head">
        <button type="button" className="icon-button" title={tr('previous-month')} aria-label={tr('previous-month')} onClick={() => setMonth((was) => addMonths(was, -1))}>
          ‹
        </button>
        <span className="date-popover-title">
          {capitalise(monthName(month, locale))} {Number(month.slice(0, 4))}
        </span>
        <button type="button" className="icon-button" title={tr('next-month')} aria-label={tr('next-month')} onClick={() => setMonth((was) => addMonths(was, 1))}>
          ›
        </button>
      </header>
      <MonthGrid month={month} selected={value ?? null} today={today} compact weekStart={weekStart} system="gregorian" onSelect={(date) => onChoose(date)} />
      <footer className="date-popover-foot">
        <button type="button" className="text-button" onClick={() => onChoose(today)}>
          {tr('today')}
        </button>
        {value !== undefined && (
          <button type="button" className="text-button" onClick={() => onChoose(null)}>
            {tr('no-date')}
          </button>
        )}
      </footer>
    </div>
  );
}
