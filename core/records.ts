import * as Y from 'yjs';

export type RecordMap = Y.Map<unknown>;

/** Deep copy of a JSON-compatible value, so callers never hold what the document stores. */
export function plainCopy<T>(value: T): T {
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map(plainCopy) as T;
  const out: Record<string, unknown> = {};
  for (const [key, inner] of Object.entries(value)) out[key] = plainCopy(inner);
  return out as T;
}

/** A plain copy of a record stored as a map of fields. */
export function readRecord<T>(map: RecordMap): T {
  const record = map.toJSON() as Record<string, unknown>;
  for (const key in record) {
    const value = record[key];
    if (value !== null && typeof value === 'object') record[key] = plainCopy(value);
  }
  return record as T;
}

/** A plain copy of the record stored under `id`, if there is one. */
export function recordById<T>(records: Y.Map<RecordMap>, id: string): T | undefined {
  const map = records.get(id);
  return map ? readRecord<T>(map) : undefined;
}

/** Plain copies of every record of the map, in the map's own order. */
export function allRecords<T>(records: Y.Map<RecordMap>): T[] {
  const out: T[] = [];
  records.forEach((map) => out.push(readRecord<T>(map)));
  return out;
}

/** Writes each given field; a field given as undefined is deleted, never stored empty. */
export function writeFields(map: RecordMap, patch: object): void {
  for (const [key, value] of Object.entries(patch)) {
    if (key === 'id') continue;
    if (value === undefined) {
      if (map.has(key)) map.delete(key);
    } else {
      map.set(key, plainCopy(value));
    }
  }
}

/** A new map holding the record's defined fields, one key per field. */
export function recordMap(record: object): RecordMap {
  const entries: [string, unknown][] = [];
  for (const [key, value] of Object.entries(record)) {
    if (value !== undefined) entries.push([key, plainCopy(value)]);
  }
  return new Y.Map<unknown>(entries);
}

/** The patch without the fields that are given as undefined. */
export function definedFields<T extends object>(record: T): T {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(record)) if (value !== undefined) out[key] = value;
  return out as T;
}
