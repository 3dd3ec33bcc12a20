// Sizes in bytes as the interface writes them: the number in the interface language's own digits
// and separators, the unit from the message tables ("325 КБ", "1,5 ГБ").
import { localeTag, tr, type TranslationKey } from './i18n';

const UNITS: readonly TranslationKey[] = ['bytes-short', 'kilobytes-short', 'megabytes-short', 'gigabytes-short', 'terabytes-short'];
const STEP = 1024;

/** One decimal below ten, whole numbers above: the figure as it will be shown. */
function shown(value: number, unit: number): number {
  if (unit === 0) return Math.round(value);
  const tenth = Math.round(value * 10) / 10;
  return tenth < 10 ? tenth : Math.round(value);
}

export function formatBytes(bytes: number | undefined | null): string {
  if (bytes === undefined || bytes === null || !Number.isFinite(bytes) || bytes < 0) return '—';
  let value = bytes;
  let unit = 0;
  // The unit is chosen after rounding, so 1023.96 KB is written as 1.0 MB rather than 1024 KB.
  while (unit < UNITS.length - 1 && shown(value, unit) >= STEP) {
    value /= STEP;
    unit += 1;
  }
  const figure = shown(value, unit);
  const digits = unit > 0 && figure < 10 ? 1 : 0;
  const number = new Intl.NumberFormat(localeTag(), { minimumFractionDigits: digits, maximumFractionDigits: digits, useGrouping: false }).format(figure);
  return `${number} ${tr(UNITS[unit]!)}`;
}
