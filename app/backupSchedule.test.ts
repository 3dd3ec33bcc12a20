import { describe, expect, test } from 'vitest';
import { dueKinds, isSnoozed, markedSavedManually, nextMonth, reminderSettings, scheduleAfterSuccess, snoozed, TEMP_INTERVAL_MS, type BackupSettings } from './backupSchedule';

const local = (...parts: [number, number, number, number?, number?]) => new Date(parts[0], parts[1], parts[2], parts[3] ?? 0, parts[4] ?? 0).getTime();
const iso = (ms: number) => new Date(ms).toISOString();

describe('backup schedule', () => {
  test.each([
    ['31 January in a common year', local(2027, 0, 31, 10), local(2027, 1, 28, 10)],
    ['31 January in a leap year', local(2028, 0, 31, 10), local(2028, 1, 29, 10)],
    ['15 March', local(2027, 2, 15, 23, 59), local(2027, 3, 15, 23, 59)],
    ['31 December', local(2027, 11, 31, 8), local(2028, 0, 31, 8)],
    ['30 April', local(2027, 3, 30, 12), local(2027, 4, 30, 12)],
  ])('one month after %s', (_, from, expected) => {
    expect(nextMonth(from)).toBe(expected);
  });

  test('a manual copy on 31 January at 10:00 moves the monthly copy to 28 February and the temporary one to 3 February', () => {
    const at = local(2027, 0, 31, 10);
    const next = markedSavedManually({ mode: 'folder', lastError: 'old', snoozedUntil: iso(at), dueAt: iso(at) }, at);
    expect(next).toEqual({
      mode: 'folder',
      lastRunAt: iso(at),
      lastTempRunAt: iso(at),
      lastMonthlyRunAt: iso(at),
      tempDueAt: iso(local(2027, 1, 3, 10)),
      monthlyDueAt: iso(local(2027, 1, 28, 10)),
    });
    expect(markedSavedManually({ mode: 'off' }, at)).toEqual({ mode: 'off' });
  });

  test.each<[string, BackupSettings, string[]]>([
    ['nothing dated', { mode: 'folder' }, ['temp', 'monthly']],
    ['both in the future', { mode: 'folder', tempDueAt: iso(1_000), monthlyDueAt: iso(2_000) }, []],
    ['the temporary one reached', { mode: 'folder', tempDueAt: iso(500), monthlyDueAt: iso(2_000) }, ['temp']],
    ['exactly at the date', { mode: 'folder', tempDueAt: iso(500), monthlyDueAt: iso(500) }, ['temp', 'monthly']],
    ['only an earlier version’s date, reached', { mode: 'reminder', dueAt: iso(400) }, ['temp', 'monthly']],
    ['only an earlier version’s date, ahead', { mode: 'reminder', dueAt: iso(600) }, []],
  ])('due at 500 ms with %s', (_, settings, kinds) => {
    expect(dueKinds(settings, 500)).toEqual(kinds);
  });

  test('a write moves only the kinds written, and the first success removes the old single date', () => {
    const settings: BackupSettings = { mode: 'folder', dueAt: iso(0), monthlyDueAt: iso(9_000), lastError: 'x' };
    const next = scheduleAfterSuccess(settings, ['temp'], 1_000);
    expect(next).toEqual({ mode: 'folder', monthlyDueAt: iso(9_000), lastRunAt: iso(1_000), lastTempRunAt: iso(1_000), tempDueAt: iso(1_000 + TEMP_INTERVAL_MS) });
  });

  test('"Later" silences for exactly one day and leaves the due dates alone', () => {
    const now = local(2027, 5, 1, 9);
    const settings = reminderSettings(now - 4 * 86_400_000);
    const quiet = snoozed(settings, now);
    expect({ ...quiet, snoozedUntil: undefined }).toEqual({ ...settings, snoozedUntil: undefined });
    expect(isSnoozed(quiet, now + 86_400_000 - 1)).toBe(true);
    expect(isSnoozed(quiet, now + 86_400_000)).toBe(false);
    expect(snoozed({ mode: 'off' }, now)).toEqual({ mode: 'off' });
  });
});
