// Backup file names. The name carries both when a copy was made and whether the program may
// ever delete it: only temporary copies match the strict mask, so a monthly, manual or foreign
// file can never be pruned whatever goes wrong in a schedule.

const TEMPORARY_NAME = /^zeku-backup-temp-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}\.zeku$/;

function two(value: number): string {
  return String(value).padStart(2, '0');
}

function localDay(time: Date): string {
  return `${time.getFullYear()}-${two(time.getMonth() + 1)}-${two(time.getDate())}`;
}

function localMoment(time: Date): string {
  return `${localDay(time)}-${two(time.getHours())}-${two(time.getMinutes())}-${two(time.getSeconds())}`;
}

export function manualBackupFilename(time: Date): string {
  return `zeku-backup-manual-${localMoment(time)}.zeku`;
}

export function monthlyBackupFilename(time: Date): string {
  return `zeku-backup-monthly-${localDay(time)}.zeku`;
}

/** The copy of the current state taken before a restore replaces it; permanent, like a manual one. */
export function beforeRestoreBackupFilename(time: Date): string {
  return `zeku-backup-before-restore-${localMoment(time)}.zeku`;
}

export function temporaryBackupFilename(time: Date): string {
  return `zeku-backup-temp-${localMoment(time)}.zeku`;
}

export function isTemporaryBackupFilename(name: string): boolean {
  return TEMPORARY_NAME.test(name);
}
