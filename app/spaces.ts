// The registry of spaces on this device, the active space, the quarantine of spaces removed
// elsewhere, and the names of every database of a space. The registry lives in localStorage, not in
// a space: the list must be readable before any space is opened.
import { ENC, type Id } from '../core/ids';
import { dropSpaceEnvelope } from './crypto/spaceKeys';
import { restartApp } from './restart';
import { deleteSpaceDatabases } from './storage';
import { DAY_MS, timestamp, type Timestamp } from '../core/time';
import { tr } from './i18n';

/** The first space of an installation existed before there was a list; its data live under this id. */
export const LEGACY_SPACE_ID = 'default';
export const QUARANTINE_MS = 2_592_000_000;

const SPACES_KEY = 'zeku:spaces';
const ACTIVE_KEY = 'zeku:activeSpace';
const QUARANTINE_KEY = 'zeku:spaceQuarantine';
const FIRST_SPACE_NAME = 'Space';

export interface Space {
  id: string;
  name: string;
  added: Timestamp;
}

export interface QuarantinedSpace {
  id: string;
  name: string;
  removedAt: Timestamp;
}

// The first space keeps the names it had before spaces existed; adding its id would open every
// existing note empty after an upgrade.
export function rootDatabaseName(spaceId: string): string {
  return `zeku:${spaceId}`;
}

export function noteDatabaseName(spaceId: string, noteId: Id): string {
  return spaceId === LEGACY_SPACE_ID ? `zeku:note:${noteId}` : `zeku:${spaceId}:note:${noteId}`;
}

const ULID_PATTERN = new RegExp(`^[${ENC}]{26}$`);

/**
 * Whether an identifier read from outside (a key file, a vault package) may name a space here. It
 * becomes a database-name prefix, so anything but a ULID or the first space's id is refused: a
 * space called "note" would take the first space's note bodies for its own.
 */
export function isSpaceIdFromOutside(id: unknown): id is string {
  return typeof id === 'string' && (id === LEGACY_SPACE_ID || ULID_PATTERN.test(id));
}

export function searchDatabaseName(spaceId: string): string {
  return spaceId === LEGACY_SPACE_ID ? 'zeku:search' : `zeku:${spaceId}:search`;
}

function readItem(key: string): string | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage.getItem(key);
  } catch {
    return null;
  }
}

function parseArray(raw: string | null): unknown[] {
  if (raw === null) return [];
  try {
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function storedSpaces(): Space[] {
  return parseArray(readItem(SPACES_KEY))
    .filter((entry): entry is Record<string, unknown> => isObject(entry) && typeof entry.id === 'string')
    .map((entry) => ({
      id: entry.id as string,
      name: typeof entry.name === 'string' ? entry.name : '',
      added: typeof entry.added === 'string' ? entry.added : '',
    }));
}

function writeSpaces(spaces: readonly Space[]): void {
  localStorage.setItem(SPACES_KEY, JSON.stringify(spaces));
}

/** The listed spaces; a missing or unreadable registry reads as the first space alone (not written). */
export function listSpaces(): Space[] {
  const spaces = storedSpaces();
  if (spaces.length > 0) return spaces;
  return [{ id: LEGACY_SPACE_ID, name: FIRST_SPACE_NAME, added: timestamp() }];
}

/** A new installation must not open even an empty database before its first space and key exist. */
export function needsFirstSpaceSetup(): boolean {
  return readItem(SPACES_KEY) === null;
}

function initialiseWith(id: string, name: string): Space {
  const space: Space = { id, name: name.trim() || FIRST_SPACE_NAME, added: timestamp() };
  writeSpaces([space]);
  localStorage.setItem(ACTIVE_KEY, id);
  return space;
}

/** Writes the registry as the given spaces, in order, the first one active (an installed vault package). */
export function replaceSpaces(spaces: readonly Space[]): void {
  const first = spaces[0];
  if (!first) return;
  writeSpaces(spaces);
  localStorage.setItem(ACTIVE_KEY, first.id);
}

/** Called after the first space's key envelope has been written. */
export function initialiseFirstSpace(name: string): Space {
  return initialiseWith(LEGACY_SPACE_ID, name);
}

/** Replaces the registry outright: appending would keep the invented first space beside it. */
export function initialiseCloudSpace(id: string, name: string): Space {
  return initialiseWith(id, name);
}

export function activeSpaceId(): string {
  const stored = readItem(ACTIVE_KEY);
  const spaces = listSpaces();
  if (stored !== null && spaces.some((space) => space.id === stored)) return stored;
  return spaces[0]?.id ?? LEGACY_SPACE_ID;
}

export function activeSpace(): Space {
  const id = activeSpaceId();
  const spaces = listSpaces();
  return spaces.find((space) => space.id === id) ?? (spaces[0] as Space);
}

/** Stores the identifier as active and restarts: nothing of the previous space stays in memory. */
export function switchSpace(id: string): void {
  localStorage.setItem(ACTIVE_KEY, id);
  restartApp();
}

/**
 * Removes the entry and deletes the data for good. The databases go first and strictly, the
 * envelope only after them (the reverse would leave ciphertext nothing can open), the registry
 * last; a failed deletion raises and leaves the entry and the envelope as they were.
 */
export async function deleteSpace(id: string): Promise<boolean> {
  const remaining = listSpaces().filter((space) => space.id !== id);
  const first = remaining[0];
  if (!first) return false;
  const wasActive = activeSpaceId() === id;
  await deleteSpaceDatabases(id, id === LEGACY_SPACE_ID);
  await dropSpaceEnvelope(id);
  writeSpaces(remaining);
  if (wasActive) switchSpace(first.id);
  return true;
}

/** Adds a space with a known identifier; a listed one may hold its own data and is never overwritten. */
export function adoptSpace(id: string, name: string): boolean {
  const spaces = listSpaces();
  if (spaces.some((space) => space.id === id)) return false;
  writeSpaces([...spaces, { id, name: name.trim() || tr('untitled'), added: timestamp() }]);
  return true;
}

export function renameSpace(id: string, name: string): void {
  const clean = name.trim();
  if (!clean) return;
  const spaces = listSpaces();
  if (!spaces.some((space) => space.id === id)) return;
  writeSpaces(spaces.map((space) => (space.id === id ? { ...space, name: clean } : space)));
}

/** Removes the entry and keeps the data; the last space is never forgotten. */
export function forgetSpace(id: string): boolean {
  const remaining = listSpaces().filter((space) => space.id !== id);
  const first = remaining[0];
  if (!first) return false;
  // Decided before the write: afterwards activeSpaceId would already answer with another space.
  const wasActive = activeSpaceId() === id;
  writeSpaces(remaining);
  if (wasActive) localStorage.setItem(ACTIVE_KEY, first.id);
  return true;
}

/** Whether the account removed every local space, so that one must take the place of the others. */
export function needsQuarantineReplacement(localIds: readonly string[], removedIds: readonly string[]): boolean {
  return localIds.length > 0 && localIds.every((id) => removedIds.includes(id));
}

export function quarantinedSpaces(): QuarantinedSpace[] {
  return parseArray(readItem(QUARANTINE_KEY))
    .filter(
      (entry): entry is Record<string, unknown> =>
        isObject(entry) &&
        typeof entry.id === 'string' &&
        entry.id !== '' &&
        typeof entry.name === 'string' &&
        typeof entry.removedAt === 'string',
    )
    .map((entry) => ({ id: entry.id as string, name: entry.name as string, removedAt: entry.removedAt as string }));
}

function writeQuarantine(records: readonly QuarantinedSpace[]): void {
  localStorage.setItem(QUARANTINE_KEY, JSON.stringify(records));
}

/** Takes a space off the list but keeps its data for 30 days; the last space is never quarantined. */
export function quarantineSpace(id: string, now: number = Date.now()): boolean {
  const space = listSpaces().find((entry) => entry.id === id);
  if (!space || !forgetSpace(id)) return false;
  writeQuarantine([
    ...quarantinedSpaces().filter((record) => record.id !== id),
    { id, name: space.name, removedAt: timestamp(now) },
  ]);
  return true;
}

export function restoreQuarantinedSpace(id: string): boolean {
  const record = quarantinedSpaces().find((entry) => entry.id === id);
  if (!record) return false;
  adoptSpace(id, record.name);
  dropQuarantineRecord(id);
  return true;
}

export function dropQuarantineRecord(id: string): void {
  writeQuarantine(quarantinedSpaces().filter((record) => record.id !== id));
}

// A corrupt or future removal time never expires: it fails closed and the space stays recoverable.
export function quarantineHasExpired(record: QuarantinedSpace, now: number = Date.now()): boolean {
  const at = Date.parse(record.removedAt);
  return !Number.isNaN(at) && at <= now && now - at >= QUARANTINE_MS;
}

export function quarantineDaysLeft(record: QuarantinedSpace, now: number = Date.now()): number {
  const at = Date.parse(record.removedAt);
  if (Number.isNaN(at) || at > now) return Math.ceil(QUARANTINE_MS / DAY_MS);
  return Math.max(0, Math.ceil((at + QUARANTINE_MS - now) / DAY_MS));
}
