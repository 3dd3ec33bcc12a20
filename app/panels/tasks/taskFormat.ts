// Small pure pieces the task views share: the completion stamp's text and the cycle dialog's rules.
import { MAX_CYCLE_ITERATIONS } from '../../../core/cycles';

const pad = (value: number) => String(value).padStart(2, '0');

/** The local date of a completion time as year.month.day, or none for an unreadable time. */
export function stampDate(iso: string): string | null {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return null;
  return `${at.getFullYear()}.${pad(at.getMonth() + 1)}.${pad(at.getDate())}`;
}

/** The local time as hours and minutes on a 24-hour clock. */
export function stampTime(iso: string): string {
  const at = new Date(iso);
  return `${pad(at.getHours())}:${pad(at.getMinutes())}`;
}

export interface CycleDraft {
  label: string;
  count: string;
}

/** The count typed, when it is a whole number from 1 to 500. */
export function typedCycleCount(draft: CycleDraft): number | null {
  const text = draft.count.trim();
  if (!/^\d+$/.test(text)) return null;
  const count = Number(text);
  return count >= 1 && count <= MAX_CYCLE_ITERATIONS ? count : null;
}

export function cycleDraftValid(draft: CycleDraft): boolean {
  return draft.label.trim() !== '' && typedCycleCount(draft) !== null;
}
