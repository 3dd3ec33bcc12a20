import * as Y from 'yjs';
import type { WorkspaceDoc } from './document';
import { ulid, type Id } from './ids';
import type { NoteVersion } from './model';
import { readRecord, recordMap, type RecordMap } from './records';
import { timestamp } from './time';

export const NOTE_VERSION_LIMIT = 50;

function isNamed(map: RecordMap): boolean {
  const label = map.get('label');
  return typeof label === 'string' && label !== '';
}

/** The note's versions, oldest first. */
export function noteVersions(ws: WorkspaceDoc, noteId: Id): NoteVersion[] {
  const list = ws.versions.get(noteId);
  return list ? list.toArray().map((map) => readRecord<NoteVersion>(map)) : [];
}

/**
 * Appends a version and evicts the oldest unnamed ones beyond `limit`. Named versions are never
 * evicted: a name marks a place to come back to.
 */
export function addNoteVersion(
  ws: WorkspaceDoc,
  noteId: Id,
  snapshot: string,
  label?: string,
  limit: number = NOTE_VERSION_LIMIT,
): NoteVersion | undefined {
  if (!ws.notes.has(noteId)) return undefined;
  const version: NoteVersion = { id: ulid(), at: timestamp(), snapshot };
  if (label) version.label = label;
  ws.transact(() => {
    let list = ws.versions.get(noteId);
    if (!list) {
      list = new Y.Array<RecordMap>();
      ws.versions.set(noteId, list);
    }
    list.push([recordMap(version)]);
    const unnamed: number[] = [];
    list.forEach((map, index) => {
      if (!isNamed(map)) unnamed.push(index);
    });
    const surplus = unnamed.slice(0, Math.max(0, unnamed.length - limit));
    // From the highest position down, so each deletion leaves the earlier positions valid.
    for (const index of surplus.reverse()) list.delete(index, 1);
  });
  return { ...version };
}

export function labelNoteVersion(ws: WorkspaceDoc, noteId: Id, versionId: Id, label: string): boolean {
  const map = ws.versions.get(noteId)?.toArray().find((entry) => entry.get('id') === versionId);
  if (!map) return false;
  ws.transact(() => {
    if (label !== '') map.set('label', label);
    else map.delete('label');
  });
  return true;
}
