// The calendar's toolbar: the two shelf toggles, the period navigation centred on the bar, and the
// view tabs, which fold into one menu button when the header is narrow.
import { useLayoutEffect, useRef, useState } from 'react';
import { tr, useLanguage, type TranslationKey } from '../i18n';
import { MenuButton, MenuItem } from '../panels/ui/Menu';
import type { CalendarShelf } from './calendarPrefs';
import type { CalendarView } from './dates';

export const VIEW_TITLES: Readonly<Record<CalendarView, TranslationKey>> = { day: 'day', '3day': '3-days', week: 'week', month: 'month', year: 'year' };

/**
 * At or below this header width the view tabs fold into one button. They also fold where the bar
 * cannot hold them beside the shelf toggles and the navigation at its narrowest; the period title
 * gives way before the tabs do. Neither depends on the view's title, so every view folds at the
 * same window width.
 */
export const TABS_FOLD_WIDTH = 640;
/** The navigation at its narrowest: both arrows and a shortened title. */
const NAV_MIN_WIDTH = 160;

export interface CalendarToolbarProps {
  /** The element whose width decides the folding: the scene header, or none for the bar's own row. */
  measured: HTMLElement | null;
  title: string;
  view: CalendarView;
  views: readonly CalendarView[];
  shelves: Readonly<Record<CalendarShelf, boolean>>;
  toggleShelf(shelf: CalendarShelf): void;
  step(direction: -1 | 1): void;
  goToday(): void;
  chooseView(view: CalendarView): void;
}

export function CalendarToolbar({ measured, title, view, views, shelves, toggleShelf, step, goToday, chooseView }: CalendarToolbarProps) {
  const [language] = useLanguage();
  const [folded, setFolded] = useState(false);
  const bar = useRef<HTMLDivElement>(null);
  const tabs = useRef<HTMLDivElement>(null);
  // The tabs' width as last drawn: while folded they are not there to measure.
  const tabsWidth = useRef(0);
  useLayoutEffect(() => {
    const box = measured ?? bar.current;
    const own = bar.current;
    if (!box || !own || typeof ResizeObserver === 'undefined') return;
    const decide = () => {
      if (tabs.current) tabsWidth.current = tabs.current.getBoundingClientRect().width;
      const room = own.getBoundingClientRect().width;
      setFolded(box.getBoundingClientRect().width <= TABS_FOLD_WIDTH || 2 * tabsWidth.current + NAV_MIN_WIDTH > room + 0.5);
    };
    decide();
    const observer = new ResizeObserver(decide);
    observer.observe(box);
    observer.observe(own);
    return () => observer.disconnect();
  }, [measured, views, language]);
  return (
    <div ref={bar} className="calendar-toolbar" data-testid="calendar-toolbar">
      <div className="calendar-toolbar-side">
        <button type="button" className="choice" aria-pressed={shelves.unscheduled} onClick={() => toggleShelf('unscheduled')}>
          {tr('no-date')}
        </button>
        <button type="button" className="choice" aria-pressed={shelves.overdue} onClick={() => toggleShelf('overdue')}>
          {tr('overdue')}
        </button>
      </div>
      <div className="calendar-nav">
        <button type="button" className="icon-button" title={tr('previous-period')} aria-label={tr('previous-period')} onClick={() => step(-1)}>
          ‹
        </button>
        <button type="button" className="calendar-title" title={tr('today')} data-testid="calendar-title" onClick={goToday}>
          {title}
        </button>
        <button type="button" className="icon-button" title={tr('next-period')} aria-label={tr('next-period')} onClick={() => step(1)}>
          ›
        </button>
      </div>
      <div className="calendar-toolbar-side end">
        {folded ? (
          <MenuButton
            label={tr('calendar-view')}
            className="choice"
            face={
              <>
                {tr(VIEW_TITLES[view])} <span aria-hidden="true">▾</span>
              </>
            }
          >
            {(close) =>
              views.map((each) => (
                <MenuItem
                  key={each}
                  role="menuitemradio"
                  checked={each === view}
                  onSelect={() => {
                    chooseView(each);
                    close();
                  }}
                >
                  {tr(VIEW_TITLES[each])}
                </MenuItem>
              ))
            }
          </MenuButton>
        ) : (
          <div ref={tabs} className="calendar-tabs" role="group" aria-label={tr('calendar-view')}>
            {views.map((each) => (
              <button key={each} type="button" className="choice" aria-pressed={each === view} onClick={() => chooseView(each)}>
                {tr(VIEW_TITLES[each])}
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
