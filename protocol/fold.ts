// When a device folds a document's server-side journal into one snapshot.
import type { JournalSize } from './messages';

/** Updates since the last fold that force a fold. */
export const SNAPSHOT_EVERY = 200;
/** Minimum time between folds made because of a reconnection: a ceiling on journal growth. */
export const SNAPSHOT_MIN_GAP_MS = 300_000;
/** Documents per connection that may be materialised only to fold them. */
export const BACKGROUND_FOLD_LIMIT = 4;

const HEAVY_COUNT = 64;
const HEAVY_BYTES = 1_048_576;

export function heavyJournal(journal?: JournalSize | null): boolean {
  if (!journal) return false;
  const { count, bytes } = journal;
  if (!Number.isSafeInteger(count) || !Number.isSafeInteger(bytes) || bytes < 0 || count < 2) return false;
  return count >= HEAVY_COUNT || bytes >= HEAVY_BYTES;
}

export interface FoldState {
  /** The document's local store has finished loading. */
  loaded: boolean;
  sinceSnapshot: number;
  reconnected: boolean;
  now: number;
  /** 0 when the document was not folded in this run. */
  lastFoldAt: number;
}

/**
 * Never before the local store has loaded: a note body is empty until then, and a snapshot of the
 * emptiness would make the server drop the note's journal on every device. The counter alone is
 * not enough, because every reconnection resets it while appending one more whole state.
 */
export function shouldFold(state: FoldState): boolean {
  if (!state.loaded) return false;
  if (state.sinceSnapshot >= SNAPSHOT_EVERY) return true;
  return state.reconnected && state.now - state.lastFoldAt >= SNAPSHOT_MIN_GAP_MS;
}
