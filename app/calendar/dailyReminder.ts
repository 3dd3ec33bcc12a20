// When the daily reminder is due. A reminder day starts at 06:00 local time, so opening the program
// at 01:00 still belongs to the day before; it is shown once per reminder day and space.
import { readDevicePreference, writeDevicePreference } from '../devicePreference';
import { addDays, todayCalendarDate, type CalendarDate } from './dates';

export const REMINDER_SHOWN_PREFIX = 'zeku-daily-reminder-shown:';
/** What older builds wrote; still honoured, never written. */
export const LEGACY_REMINDER_SHOWN_PREFIX = 'zeku-long-will-shown:';
export const REMINDER_DAY_START_HOUR = 6;

/** The reminder day of a moment, by the wall clock (a daylight-saving night does not move 06:00). */
export function reminderDayKey(now: number = Date.now()): CalendarDate {
  const today = todayCalendarDate(now);
  return new Date(now).getHours() < REMINDER_DAY_START_HOUR ? addDays(today, -1) : today;
}

export function shouldShowDailyReminder(spaceId: string, now: number = Date.now()): boolean {
  const day = reminderDayKey(now);
  return readDevicePreference(REMINDER_SHOWN_PREFIX + spaceId) !== day && readDevicePreference(LEGACY_REMINDER_SHOWN_PREFIX + spaceId) !== day;
}

export function markDailyReminderShown(spaceId: string, now: number = Date.now()): void {
  writeDevicePreference(REMINDER_SHOWN_PREFIX + spaceId, reminderDayKey(now));
}
