// The Interface section's calendar block: the calendar system, the start of the week and the
// calendar views on offer. Each change reaches every open grid at once.
import { useSyncExternalStore } from 'react';
import { tr, useLanguage } from '../../i18n';
import { readCalendarSystem, readWeekStart, subscribeCalendarSystem, subscribeWeekStart, toggleCalendarView, writeCalendarSystem, writeWeekStart } from '../../calendar/calendarPrefs';
import { VIEW_TITLES } from '../../calendar/CalendarToolbar';
import { CALENDAR_VIEWS } from '../../calendar/dates';
import { useCalendarViews } from '../../calendar/useCalendarPrefs';
import { ChoiceRow } from './interfaceBlocks';

export function CalendarBlock() {
  useLanguage();
  const system = useSyncExternalStore(subscribeCalendarSystem, readCalendarSystem);
  const weekStart = useSyncExternalStore(subscribeWeekStart, readWeekStart);
  const enabled = useCalendarViews();
  return (
    <section className="settings-block">
      <h4>{tr('calendar')}</h4>
      <ChoiceRow
        label={tr('system-2')}
        announced={tr('calendar-system')}
        value={system}
        options={[
          ['gregorian', tr('gregorian')],
          ['hijri', tr('hijri')],
        ]}
        choose={writeCalendarSystem}
      />
      <ChoiceRow
        label={tr('start-of-week')}
        value={weekStart}
        options={[
          ['monday', tr('monday')],
          ['sunday', tr('sunday')],
        ]}
        choose={writeWeekStart}
      />
      <div role="group" aria-label={tr('available-views')} className="choice-row">
        <span className="choice-label">{tr('available-views')}</span>
        {CALENDAR_VIEWS.map((view) => (
          <button
            key={view}
            type="button"
            className="choice"
            aria-pressed={enabled.includes(view)}
            disabled={enabled.length === 1 && enabled[0] === view}
            onClick={() => toggleCalendarView(view)}
          >
            {tr(VIEW_TITLES[view])}
          </button>
        ))}
      </div>
    </section>
  );
}
