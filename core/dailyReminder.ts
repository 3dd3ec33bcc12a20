import type { WorkspaceDoc } from './document';
import { takeCodePoints } from './unicode';

export const DAILY_REMINDER_CHARACTER_LIMIT = 400;

export function clampDailyReminder(text: string): string {
  return takeCodePoints(text, DAILY_REMINDER_CHARACTER_LIMIT);
}

/** The reminder, falling back to the key older builds wrote. */
export function dailyReminder(ws: WorkspaceDoc): string {
  const current = ws.meta.get('dailyReminder');
  if (typeof current === 'string') return clampDailyReminder(current);
  const legacy = ws.meta.get('longWill');
  return typeof legacy === 'string' ? clampDailyReminder(legacy) : '';
}

export function setDailyReminder(ws: WorkspaceDoc, text: string): string {
  const clamped = clampDailyReminder(text);
  ws.transact(() => {
    if (clamped.trim() !== '') ws.meta.set('dailyReminder', clamped);
    else if (ws.meta.has('dailyReminder')) ws.meta.delete('dailyReminder');
    if (ws.meta.has('longWill')) ws.meta.delete('longWill');
  });
  return clamped;
}
