// A set of strings kept in the local key-value storage and written on every change.
import { useCallback, useState } from 'react';
import { readStringSet, writeStringSet } from './taskPrefs';

export function useStoredSet(key: string): [ReadonlySet<string>, (change: (was: ReadonlySet<string>) => ReadonlySet<string>) => void] {
  const [value, setValue] = useState<ReadonlySet<string>>(() => readStringSet(key));
  const update = useCallback(
    (change: (was: ReadonlySet<string>) => ReadonlySet<string>) =>
      setValue((was) => {
        const next = change(was);
        if (next !== was) writeStringSet(key, next);
        return next;
      }),
    [key],
  );
  return [value, update];
}

/** The set with `id` added or removed. */
export function toggled(set: ReadonlySet<string>, id: string, on?: boolean): ReadonlySet<string> {
  const has = set.has(id);
  const want = on ?? !has;
  if (want === has) return set;
  const next = new Set(set);
  if (want) next.add(id);
  else next.delete(id);
  return next;
}
