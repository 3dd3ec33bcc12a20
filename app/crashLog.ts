// The last crash of this installation, kept under one device setting: written by every error that
// escapes, shown once at the next start, deleted when the person has seen it. There is no log file.
import { crashReport } from './crashReport';
import { readDevicePreference, removeDevicePreference, writeDevicePreference } from './devicePreference';

export const LAST_CRASH_KEY = 'zeku:last-crash';
/** The stored record (time stamp, newline, report) is cut to this many characters. */
export const CRASH_RECORD_LIMIT = 4000;

/** Stores the error's report with the time and returns the report. */
export function recordCrash(error: unknown, now: Date = new Date()): string {
  const report = crashReport(error);
  writeDevicePreference(LAST_CRASH_KEY, `${now.toISOString()}\n${report}`.slice(0, CRASH_RECORD_LIMIT));
  return report;
}

/** The stored report without its time stamp, or none; an unreadable record reads as none. */
export function readLastCrash(): string | null {
  const stored = readDevicePreference(LAST_CRASH_KEY);
  if (stored === null) return null;
  const newline = stored.indexOf('\n');
  if (newline < 0) return null;
  const report = stored.slice(newline + 1);
  return report.trim() === '' ? null : report;
}

export function clearLastCrash(): void {
  removeDevicePreference(LAST_CRASH_KEY);
}

/** Errors and rejections that nobody handled are recorded; the page goes on as it can. */
export function installCrashLog(target: Window = window): void {
  target.addEventListener('error', (event) => {
    recordCrash(event.error ?? event.message);
  });
  target.addEventListener('unhandledrejection', (event) => {
    recordCrash(event.reason);
  });
}
