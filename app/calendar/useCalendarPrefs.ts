// The calendar's device preferences as hooks: a view redraws as soon as a setting changes anywhere.
import { useSyncExternalStore } from 'react';
import { readCalendarSystem, readCalendarViews, readWeekStart, subscribeCalendarSystem, subscribeCalendarViews, subscribeWeekStart } from './calendarPrefs';

export const useWeekStart = () => useSyncExternalStore(subscribeWeekStart, readWeekStart, readWeekStart);
export const useCalendarSystem = () => useSyncExternalStore(subscribeCalendarSystem, readCalendarSystem, readCalendarSystem);
export const useCalendarViews = () => useSyncExternalStore(subscribeCalendarViews, readCalendarViews, readCalendarViews);
