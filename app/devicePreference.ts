// Small device preferences in the local key-value storage (sort order, hidden panels and the like):
// they belong to this installation, never to the synchronised documents. An unreadable value reads
// as absent and a failed write is ignored: losing a preference must never stop the program.

export function readDevicePreference(key: string): string | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeDevicePreference(key: string, value: string): void {
  try {
    if (typeof localStorage !== 'undefined') localStorage.setItem(key, value);
  } catch {
    // A full or forbidden storage only costs remembering the choice.
  }
}

export function removeDevicePreference(key: string): void {
  try {
    if (typeof localStorage !== 'undefined') localStorage.removeItem(key);
  } catch {
    // Nothing to do: an unreachable storage holds nothing we could remove.
  }
}
