// The schedule of automatic backups as plain functions of the settings and a time: which copies
// are due, where the dates move after a copy, "Later", and the default for a new installation.
// Every function returns new settings and never touches storage.
import { DAY_MS } from '../core/time';
import type { FolderTarget } from './sync/folder';

export type BackupMode = 'off' | 'folder' | 'reminder';
export type BackupKind = 'temp' | 'monthly';

export interface BackupSettings {
  mode: BackupMode;
  target?: FolderTarget;
  folderName?: string;
  lastRunAt?: string;
  lastTempRunAt?: string;
  lastMonthlyRunAt?: string;
  tempDueAt?: string;
  monthlyDueAt?: string;
  snoozedUntil?: string;
  /** The single weekly due date of an earlier version: read once for migration, then removed. */
  dueAt?: string;
  lastError?: string;
}

export type BackupCheck =
  | { state: 'idle' }
  | { state: 'saved'; at: string }
  | { state: 'due'; reason: 'reminder' | 'permission' | 'error'; message?: string };

export const TEMP_INTERVAL_MS = 3 * DAY_MS;
export const SNOOZE_MS = DAY_MS;
export const COPY_UPDATED_SHOWN_MS = 6_000;

const iso = (ms: number) => new Date(ms).toISOString();

/** The same local day of the next month at the same local time, clamped to that month's last day. */
export function nextMonth(at: number): number {
  const from = new Date(at);
  const year = from.getFullYear();
  const month = from.getMonth() + 1;
  const lastDay = new Date(year, month + 1, 0).getDate();
  return new Date(year, month, Math.min(from.getDate(), lastDay), from.getHours(), from.getMinutes(), from.getSeconds(), from.getMilliseconds()).getTime();
}

/** A fresh schedule in reminder mode: the first reminder three days away, the first monthly copy a month away. */
export function reminderSettings(now: number): BackupSettings {
  return { mode: 'reminder', tempDueAt: iso(now + TEMP_INTERVAL_MS), monthlyDueAt: iso(nextMonth(now)) };
}

function isDue(dueAt: string | undefined, now: number): boolean {
  if (dueAt === undefined) return true;
  const at = Date.parse(dueAt);
  return Number.isNaN(at) || now >= at;
}

/** The kinds due at `now`; a kind without a due date is due. */
export function dueKinds(settings: BackupSettings, now: number): BackupKind[] {
  const kinds: BackupKind[] = [];
  if (isDue(settings.tempDueAt ?? settings.dueAt, now)) kinds.push('temp');
  if (isDue(settings.monthlyDueAt ?? settings.dueAt, now)) kinds.push('monthly');
  return kinds;
}

function withoutFields(settings: BackupSettings, ...fields: (keyof BackupSettings)[]): BackupSettings {
  const next = { ...settings };
  for (const field of fields) delete next[field];
  return next;
}

/** After the given kinds were written at `at`: their dates move forward; a kind not written keeps its own. */
export function scheduleAfterSuccess(settings: BackupSettings, kinds: readonly BackupKind[], at: number): BackupSettings {
  const next = withoutFields(settings, 'dueAt', 'snoozedUntil', 'lastError');
  next.lastRunAt = iso(at);
  if (kinds.includes('temp')) {
    next.lastTempRunAt = iso(at);
    next.tempDueAt = iso(at + TEMP_INTERVAL_MS);
  }
  if (kinds.includes('monthly')) {
    next.lastMonthlyRunAt = iso(at);
    next.monthlyDueAt = iso(nextMonth(at));
  }
  return next;
}

/** A copy the person saved restarts both schedules from that moment. */
export function markedSavedManually(settings: BackupSettings, at: number): BackupSettings {
  if (settings.mode === 'off') return settings;
  return scheduleAfterSuccess(settings, ['temp', 'monthly'], at);
}

/** "Later": quiet for one day, the real schedule untouched. */
export function snoozed(settings: BackupSettings, now: number): BackupSettings {
  if (settings.mode === 'off') return settings;
  return { ...settings, snoozedUntil: iso(now + SNOOZE_MS) };
}

/** A failed write: the reason kept for the bar and the settings, the dates left as they were. */
export function failedWrite(settings: BackupSettings, message: string): BackupSettings {
  return { ...withoutFields(settings, 'snoozedUntil'), lastError: message };
}

export function isSnoozed(settings: BackupSettings, now: number): boolean {
  if (settings.snoozedUntil === undefined) return false;
  const until = Date.parse(settings.snoozedUntil);
  return !Number.isNaN(until) && now < until;
}

const MODES: readonly BackupMode[] = ['off', 'folder', 'reminder'];

/** Stored settings as they were read; anything unreadable counts as nothing stored. */
export function storedSettings(value: unknown): BackupSettings | null {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (!MODES.includes(record.mode as BackupMode)) return null;
  return record as unknown as BackupSettings;
}
