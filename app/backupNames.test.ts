import { describe, expect, test } from 'vitest';
import { beforeRestoreBackupFilename, isTemporaryBackupFilename, manualBackupFilename, monthlyBackupFilename, temporaryBackupFilename } from './backupNames';

describe('backup file names', () => {
  test('carry the local time with zero-padded fields', () => {
    const time = new Date(2027, 0, 5, 7, 8, 9);
    expect(manualBackupFilename(time)).toBe('zeku-backup-manual-2027-01-05-07-08-09.zeku');
    expect(monthlyBackupFilename(time)).toBe('zeku-backup-monthly-2027-01-05.zeku');
    expect(temporaryBackupFilename(time)).toBe('zeku-backup-temp-2027-01-05-07-08-09.zeku');
    expect(beforeRestoreBackupFilename(time)).toBe('zeku-backup-before-restore-2027-01-05-07-08-09.zeku');
  });

  test.each([
    ['zeku-backup-temp-2027-01-05-07-08-09.zeku', true],
    ['zeku-backup-temp-2027-01-05-07-08-09.zeku\n', false],
    ['zeku-backup-temp-٢٠٢٧-01-05-07-08-09.zeku', false],
    ['zeku-backup-manual-2027-01-05-07-08-09.zeku', false],
    ['zeku-backup-monthly-2027-01-05.zeku', false],
    ['zeku-backup-before-restore-2027-01-05-07-08-09.zeku', false],
    ['zeku-backup-temp-2027-01-05-07-08-09.zeku.part', false],
    ['old-zeku-backup-temp-2027-01-05-07-08-09.zeku', false],
    ['zeku-backup-temp-2027-1-05-07-08-09.zeku', false],
    ['zeku-backup-temp-2027-01-05-07-08-09.ZEKU', false],
  ])('only a temporary name may be removed: %s', (name, temporary) => {
    expect(isTemporaryBackupFilename(name)).toBe(temporary);
  });
});
