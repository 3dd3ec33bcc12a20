// The notice after a restore that had to skip items: a partial restore is usable, but its omissions
// must not be silent. The count lives in local storage until the person closes the notice, so it
// survives the restarts that follow a restore.
const STORAGE_KEY = 'zeku:restore-skipped';

function readStored(): number {
  try {
    const raw = typeof localStorage === 'undefined' ? null : localStorage.getItem(STORAGE_KEY);
    const count = raw === null ? 0 : Number(raw);
    return Number.isInteger(count) && count > 0 ? count : 0;
  } catch {
    return 0;
  }
}

let count = readStored();
const listeners = new Set<() => void>();

/** Stores a positive count for the notice; anything else clears it. A failed write keeps it in memory. */
export function reportRestoreSkipped(next: number): void {
  count = Number.isInteger(next) && next > 0 ? next : 0;
  try {
    if (count > 0) localStorage.setItem(STORAGE_KEY, String(count));
    else localStorage.removeItem(STORAGE_KEY);
  } catch {
    // The notice still shows for this run.
  }
  for (const listener of [...listeners]) listener();
}

export function restoreSkippedCount(): number {
  return count;
}

export function subscribeRestoreNotice(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
