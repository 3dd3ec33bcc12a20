// The backup file: a plain JSON object holding whole-state snapshots of a space's root document and
// of every note body, for one space (version 1) or the whole installation (version 2). Parsing and
// the deep check live here, apart from storage: a damaged file must be refused before anything on
// the device is touched, so every base64 string and every update is tried, not only the JSON shell.
import * as Y from 'yjs';
import { fromBase64, toBase64 } from './crypto';

export const BACKUP_FORMAT = 'zeku-backup';
export const BACKUP_MEDIA_TYPE = 'application/vnd.zeku.backup+json';
/** What the file chooser for restoring accepts: backup files only, the one kind a restore reads. */
export const BACKUP_FILE_ACCEPT = '.zeku,application/json,application/vnd.zeku.backup+json';

/** One space's content: the root snapshot and one body snapshot per note, all base64. */
export interface BackupSpaceContent {
  root: string;
  noteBodies: Record<string, string>;
}

export interface PortableBackupV1 extends BackupSpaceContent {
  format: typeof BACKUP_FORMAT;
  version: 1;
  exportedAt: string;
}

export interface BackupSpaceV2 extends BackupSpaceContent {
  id: string;
  name: string;
}

export type SkipReason = 'locked' | 'unreadable';

export interface SkippedSpace {
  id: string;
  name: string;
  reason: SkipReason;
}

export interface PortableBackupV2 {
  format: typeof BACKUP_FORMAT;
  version: 2;
  exportedAt: string;
  spaces: BackupSpaceV2[];
  skipped: SkippedSpace[];
}

/** A backup as a restore reads it: a version-1 file, or one space entry of a version-2 file. */
export interface ParsedBackup extends BackupSpaceContent {
  exportedAt: string;
}

export type BackupProblem =
  | 'the-file-is-not-a-valid-zeku-backup'
  | 'unsupported-zeku-backup-format-or-version'
  | 'the-zeku-backup-file-is-damaged-and-cannot-be-restored';

/** A refused backup file; `key` names the message the application shows. */
export class BackupFileError extends Error {
  override readonly name = 'BackupFileError';
  constructor(readonly key: BackupProblem) {
    super(key);
  }
}

/** The whole state of a document as one base64 update (Yjs format version 1). */
export function encodeSnapshot(doc: Y.Doc): string {
  return toBase64(Y.encodeStateAsUpdate(doc));
}

export function portableBackupV1(content: BackupSpaceContent, exportedAt: string): PortableBackupV1 {
  return { format: BACKUP_FORMAT, version: 1, exportedAt, root: content.root, noteBodies: content.noteBodies };
}

export function portableBackupV2(spaces: BackupSpaceV2[], skipped: SkippedSpace[], exportedAt: string): PortableBackupV2 {
  return { format: BACKUP_FORMAT, version: 2, exportedAt, spaces, skipped };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function isSpaceShape(value: unknown): value is BackupSpaceContent {
  if (!isObject(value) || typeof value.root !== 'string' || !isObject(value.noteBodies)) return false;
  return Object.values(value.noteBodies).every((body) => typeof body === 'string');
}

function asParsed(value: BackupSpaceContent, exportedAt: unknown): ParsedBackup {
  return { root: value.root, noteBodies: value.noteBodies, exportedAt: typeof exportedAt === 'string' ? exportedAt : '' };
}

/**
 * The backups a file holds, each shaped like version 1. A version-2 file that lists skipped spaces
 * is refused: restoring it would quietly lose those spaces.
 */
export function parseBackup(text: string): ParsedBackup[] {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new BackupFileError('the-file-is-not-a-valid-zeku-backup');
  }
  const unsupported = () => new BackupFileError('unsupported-zeku-backup-format-or-version');
  if (!isObject(value) || value.format !== BACKUP_FORMAT || value.version === undefined) throw unsupported();
  if (value.version === 1 && isSpaceShape(value)) return [asParsed(value, value.exportedAt)];
  if (
    value.version === 2 &&
    Array.isArray(value.spaces) &&
    value.spaces.length > 0 &&
    value.spaces.every(isSpaceShape) &&
    Array.isArray(value.skipped) &&
    value.skipped.length === 0
  ) {
    return (value.spaces as BackupSpaceContent[]).map((space) => asParsed(space, value.exportedAt));
  }
  throw unsupported();
}

/**
 * Decodes a snapshot and applies it to the document. An update that does not decode, does not
 * apply, or leaves parts waiting for content it lacks (a cut-off file) is damage.
 */
export function applySnapshot(doc: Y.Doc, snapshot: string, origin?: unknown): void {
  let bytes: Uint8Array;
  try {
    bytes = fromBase64(snapshot);
  } catch {
    throw new BackupFileError('the-zeku-backup-file-is-damaged-and-cannot-be-restored');
  }
  applySnapshotBytes(doc, bytes, origin);
}

/** `applySnapshot` for an update already decoded from base64. */
export function applySnapshotBytes(doc: Y.Doc, snapshot: Uint8Array, origin?: unknown): void {
  try {
    Y.applyUpdate(doc, snapshot, origin);
  } catch {
    throw new BackupFileError('the-zeku-backup-file-is-damaged-and-cannot-be-restored');
  }
  if (doc.store.pendingStructs !== null || doc.store.pendingDs !== null) {
    throw new BackupFileError('the-zeku-backup-file-is-damaged-and-cannot-be-restored');
  }
}

// The check's documents get a fixed guid: a random one per document costs more than applying a
// short body, and these documents are never shared or stored.
const CHECK_GUID = 'zeku-backup-check';

/** The note identifiers a root snapshot lists. */
function noteIdsOf(root: string): string[] {
  const doc = new Y.Doc({ guid: CHECK_GUID });
  try {
    applySnapshot(doc, root);
    return [...doc.getMap('notes').keys()];
  } finally {
    doc.destroy();
  }
}

/** The root decodes and applies, and every note it lists has an entry in `noteBodies`. */
export function checkRootSnapshot(content: BackupSpaceContent): void {
  for (const id of noteIdsOf(content.root)) {
    if (!Object.hasOwn(content.noteBodies, id)) throw new BackupFileError('the-zeku-backup-file-is-damaged-and-cannot-be-restored');
  }
}

/** One body snapshot decodes and applies to a fresh document, completely. */
export function checkBodySnapshot(body: string | Uint8Array): void {
  const doc = new Y.Doc({ guid: CHECK_GUID, gc: false });
  try {
    if (typeof body === 'string') applySnapshot(doc, body);
    else applySnapshotBytes(doc, body);
  } finally {
    doc.destroy();
  }
}

/**
 * The deep check of one space's content: the root and every body decode and apply, and every note
 * of the root has its body. Extra bodies without a note are allowed.
 */
export function validateBackupContent(content: BackupSpaceContent): void {
  checkRootSnapshot(content);
  for (const body of Object.values(content.noteBodies)) checkBodySnapshot(body);
}

/** The full check of a file before any destructive step. Returns the parsed backups. */
export function validateBackup(text: string): ParsedBackup[] {
  const backups = parseBackup(text);
  for (const backup of backups) validateBackupContent(backup);
  return backups;
}
