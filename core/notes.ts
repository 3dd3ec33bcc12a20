import * as Y from 'yjs';
import type { WorkspaceDoc } from './document';
import { ulid, type Id } from './ids';
import type { NoteMeta, Patch } from './model';
import { orderBetween, orderForPlacement, compareIds } from './order';
import { allRecords, readRecord, recordById, recordMap, writeFields } from './records';
import { parseNote } from './tags';
import { DAY_MS, olderThan, timestamp, type Timestamp } from './time';

export const NOTE_TRASH_RETENTION_MS = 30 * DAY_MS;

export interface NoteInit {
  id?: Id;
  title?: string;
  tags?: string[];
  created?: Timestamp;
  body?: string;
}

export type NoteFlag = 'openAtEnd' | 'typewriter';

export function noteBodyGuid(id: Id): string {
  return `zeku:note:${id}`;
}

/** Active: neither archived nor in the trash. */
export function isActiveNote(note: Pick<NoteMeta, 'archived' | 'deletedAt'>): boolean {
  return note.archived !== true && note.deletedAt === undefined;
}

export function getNote(ws: WorkspaceDoc, id: Id): NoteMeta | undefined {
  return recordById<NoteMeta>(ws.notes, id);
}

/** Every note, archived and trashed included, newest first: identifiers sort by creation. */
export function listNotes(ws: WorkspaceDoc): NoteMeta[] {
  return allRecords<NoteMeta>(ws.notes).sort((a, b) => compareIds(b.id, a.id));
}

/** The body sub-document, created unloaded when missing; the caller attaches storage. */
export function noteBody(ws: WorkspaceDoc, id: Id): Y.Doc {
  const existing = ws.bodies.get(id);
  if (existing) return existing;
  // History restores deleted text from the body's own record, so it is never collected.
  const body = new Y.Doc({ guid: noteBodyGuid(id), gc: false });
  ws.transact(() => ws.bodies.set(id, body));
  return body;
}

export function noteText(ws: WorkspaceDoc, id: Id): Y.Text {
  return noteBody(ws, id).getText('md');
}

export function createNote(ws: WorkspaceDoc, init: NoteInit = {}): NoteMeta {
  const id = init.id ?? ulid();
  const now = timestamp();
  const body = init.body ?? '';
  // A note that comes with content gets its title and tags at once, not after its first edit.
  const parsed = parseNote(body);
  const note: NoteMeta = {
    id,
    title: init.title ?? parsed.title,
    tags: init.tags ?? parsed.tags,
    created: init.created ?? now,
    updated: now,
  };
  ws.transact(() => {
    ws.notes.set(id, recordMap(note));
    if (body !== '') noteText(ws, id).insert(0, body);
  });
  return getNote(ws, id) as NoteMeta;
}

/** Writes the patch and stamps `updated`; an empty patch only stamps. */
export function updateNote(ws: WorkspaceDoc, id: Id, patch: Patch<NoteMeta>): void {
  const map = ws.notes.get(id);
  if (!map) return;
  ws.transact(() => {
    writeFields(map, patch);
    map.set('updated', timestamp());
  });
}

function byPinOrder(a: NoteMeta, b: NoteMeta): number {
  return (a.pinOrder ?? 0) - (b.pinOrder ?? 0) || compareIds(a.id, b.id);
}

export function pinnedNotes(ws: WorkspaceDoc): NoteMeta[] {
  const pinned: NoteMeta[] = [];
  ws.notes.forEach((map) => {
    if (map.get('pinned') !== true) return;
    const note = readRecord<NoteMeta>(map);
    if (isActiveNote(note)) pinned.push(note);
  });
  return pinned.sort(byPinOrder);
}

/** A newly pinned note goes first. */
export function pinNote(ws: WorkspaceDoc, id: Id): void {
  const note = getNote(ws, id);
  if (!note || note.pinned === true) return;
  const first = pinnedNotes(ws)[0];
  updateNote(ws, id, { pinned: true, pinOrder: orderBetween(null, first ? (first.pinOrder ?? 0) : null) });
}

export function unpinNote(ws: WorkspaceDoc, id: Id): void {
  if (ws.notes.has(id)) updateNote(ws, id, { pinned: false, pinOrder: undefined });
}

export function movePinnedNote(ws: WorkspaceDoc, id: Id, beforeId?: Id | null): boolean {
  const note = getNote(ws, id);
  if (!note || note.pinned !== true) return false;
  const others = pinnedNotes(ws).filter((other) => other.id !== id);
  updateNote(ws, id, { pinOrder: orderForPlacement(others, (other) => other.pinOrder ?? 0, beforeId) });
  return true;
}

export function setNoteArchived(ws: WorkspaceDoc, id: Id, archived: boolean): void {
  if (ws.notes.has(id)) updateNote(ws, id, { archived });
}

export function setNoteTrashed(ws: WorkspaceDoc, id: Id, trashed: boolean): void {
  if (ws.notes.has(id)) updateNote(ws, id, { deletedAt: trashed ? timestamp() : undefined });
}

/** Removes the note with its body and its versions: no list of moments of deleted text stays behind. */
export function purgeNote(ws: WorkspaceDoc, id: Id): void {
  if (!ws.notes.has(id)) return;
  ws.transact(() => {
    ws.notes.delete(id);
    if (ws.bodies.has(id)) ws.bodies.delete(id);
    if (ws.versions.has(id)) ws.versions.delete(id);
  });
}

export function expiredNotes(ws: WorkspaceDoc, maxAgeMs: number = NOTE_TRASH_RETENTION_MS): Id[] {
  const now = Date.now();
  // Runs at every start over every note: only the trash stamp is read, not a copy of each record.
  const expired: Id[] = [];
  ws.notes.forEach((map, id) => {
    if (olderThan(map.get('deletedAt'), maxAgeMs, now)) expired.push(id);
  });
  return expired.sort((a, b) => compareIds(b, a));
}

export function purgeExpiredNotes(
  ws: WorkspaceDoc,
  maxAgeMs: number = NOTE_TRASH_RETENTION_MS,
  keep: ReadonlySet<Id> = new Set(),
): Id[] {
  const purged = expiredNotes(ws, maxAgeMs).filter((id) => !keep.has(id));
  // One change for the whole purge: a locked space writes and encrypts one record, not one per note.
  if (purged.length > 0) ws.transact(() => purged.forEach((id) => purgeNote(ws, id)));
  return purged;
}

/** Flags are stored as true or not at all. */
export function setNoteFlag(ws: WorkspaceDoc, id: Id, flag: NoteFlag, on: boolean): void {
  const map = ws.notes.get(id);
  if (!map || (map.get(flag) === true) === on) return;
  updateNote(ws, id, { [flag]: on ? true : undefined });
}

/** Clears `linkedTaskId` on every note that points to one of the given tasks. */
export function unlinkTasks(ws: WorkspaceDoc, taskIds: ReadonlySet<Id>): void {
  const linked: Id[] = [];
  ws.notes.forEach((map, id) => {
    const taskId = map.get('linkedTaskId');
    if (typeof taskId === 'string' && taskIds.has(taskId)) linked.push(id);
  });
  if (linked.length === 0) return;
  ws.transact(() => {
    for (const id of linked) updateNote(ws, id, { linkedTaskId: undefined });
  });
}
