// A folder the person chose, for backups and the Markdown export and import. Two unrelated
// mechanisms hide behind this module: inside the desktop shell the native picker returns a
// path and the shell grants access to exactly that folder; in a browser with a directory
// picker the person hands over a directory handle. Callers only see the target's `kind`.

import { isTemporaryBackupFilename } from '../backupNames';
import { TranslatedError, tr } from '../i18n';
import { invoke, shellPresent } from '../native';

/** The parts of a browser directory handle this module uses. */
export interface DirectoryHandle {
  readonly kind: 'directory';
  readonly name: string;
  getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<DirectoryHandle>;
  getFileHandle(name: string, options?: { create?: boolean }): Promise<FileHandle>;
  entries?(): AsyncIterable<[string, DirectoryHandle | FileHandle]>;
  keys?(): AsyncIterable<string>;
  removeEntry?(name: string): Promise<void>;
  queryPermission?(options: { mode: 'readwrite' }): Promise<PermissionState>;
  requestPermission?(options: { mode: 'readwrite' }): Promise<PermissionState>;
}

export interface FileHandle {
  readonly kind: 'file';
  readonly name: string;
  getFile(): Promise<{ text(): Promise<string> }>;
  createWritable(): Promise<{ write(data: string): Promise<void>; close(): Promise<void> }>;
}

export type FolderTarget =
  | { kind: 'path'; name: string; path: string }
  | { kind: 'handle'; name: string; handle: DirectoryHandle | null };

export interface MarkdownFolderFile {
  /** Relative to the chosen folder, always with "/" separators. */
  path: string;
  contents: string;
}

export const MAX_MARKDOWN_FILES = 10_000;
const IGNORED_ENTRIES = new Set(['.obsidian', '.git', 'node_modules', '.DS_Store']);
const MARKDOWN_NAME = /\.md$/i;

/** Raised when access to a remembered folder has lapsed; the person must point at it again. */
export const PERMISSION_LOST = 'permission-lost';

export class FolderPermissionLost extends Error {
  override readonly name = 'FolderPermissionLost';
  constructor() {
    super(PERMISSION_LOST);
  }
}

export function isPermissionLost(error: unknown): boolean {
  return error instanceof FolderPermissionLost || (error instanceof Error && error.message === PERMISSION_LOST);
}

type FolderMessageKey =
  | 'no-folder-was-chosen'
  | 'this-platform-cannot-pick-a-folder-to-write-to'
  | 'this-platform-cannot-read-the-chosen-folder'
  | 'the-folder-holds-more-than-10000-markdown-files';

export class FolderError extends TranslatedError<FolderMessageKey> {
  override readonly name = 'FolderError';
}

export class InvalidExportPath extends Error {
  override readonly name = 'InvalidExportPath';
  constructor(path: string) {
    super(tr('invalid-export-path-value', { path }));
  }
}

interface PickerWindow {
  showDirectoryPicker?(options: { mode: 'readwrite' }): Promise<DirectoryHandle>;
}

function browserPicker(): PickerWindow['showDirectoryPicker'] | null {
  const picker = typeof window === 'undefined' ? undefined : (window as unknown as PickerWindow).showDirectoryPicker;
  return typeof picker === 'function' ? picker.bind(window) : null;
}

export function supportsNativeFolder(): boolean {
  return shellPresent();
}

export function supportsBrowserFolder(): boolean {
  return browserPicker() !== null;
}

export function supportsAnyFolder(): boolean {
  return supportsNativeFolder() || supportsBrowserFolder();
}

/** Must run from a user gesture. Null when the person cancelled the picker. */
export async function pickBackupFolder(): Promise<FolderTarget | null> {
  if (supportsNativeFolder()) {
    const chosen = await invoke('pick_backup_folder', { title: tr('folder-for-zeku-copies') });
    return typeof chosen === 'string' ? { kind: 'path', path: chosen, name: chosen } : null;
  }
  const picker = browserPicker();
  if (!picker) throw new FolderError('this-platform-cannot-pick-a-folder-to-write-to');
  try {
    const handle = await picker({ mode: 'readwrite' });
    return { kind: 'handle', handle, name: handle.name };
  } catch (error) {
    if (error instanceof DOMException && error.name === 'AbortError') return null;
    throw error;
  }
}

/**
 * The shell's grant lives in process memory while the chosen folder is remembered across
 * restarts, so every operation on a path asks for it again; a repeated grant is cheap.
 */
async function allowFolder(path: string): Promise<void> {
  try {
    await invoke('allow_folder', { path });
  } catch (error) {
    if (error instanceof Error && error.message.includes('not approved')) throw new FolderPermissionLost();
    throw error;
  }
}

function requirePath(target: FolderTarget & { kind: 'path' }): string {
  if (!target.path) throw new FolderError('no-folder-was-chosen');
  return target.path;
}

function requireHandle(target: FolderTarget & { kind: 'handle' }): DirectoryHandle {
  if (!target.handle) throw new FolderError('no-folder-was-chosen');
  return target.handle;
}

function joinPath(...parts: string[]): string {
  return parts.join('/');
}

async function writeThroughHandle(folder: DirectoryHandle, name: string, contents: string): Promise<void> {
  const file = await folder.getFileHandle(name, { create: true });
  const stream = await file.createWritable();
  await stream.write(contents);
  await stream.close();
}

/** Writes or replaces one text file directly in the folder. */
export async function writeIntoFolder(target: FolderTarget, name: string, contents: string): Promise<void> {
  if (target.kind === 'path') {
    const path = requirePath(target);
    await allowFolder(path);
    await invoke('fs.write_text_file', { path: joinPath(path, name), contents });
    return;
  }
  const handle = requireHandle(target);
  const permission = handle.queryPermission ? await handle.queryPermission({ mode: 'readwrite' }) : 'granted';
  if (permission !== 'granted') throw new FolderPermissionLost();
  await writeThroughHandle(handle, name, contents);
}

/**
 * Writes a backup as a new file into the person's downloads folder through the shell, never over
 * another file (a taken name gets the next number). Answers the name it got and the folder.
 */
export async function saveBackupIntoDownloads(name: string, contents: string): Promise<{ name: string; folder: string }> {
  return invoke('save_backup_to_downloads', { name, contents });
}

/** Writes a file at a "/"-separated path below the folder, creating the folders between. */
export async function writeNestedIntoFolder(target: FolderTarget, relativePath: string, contents: string): Promise<void> {
  const pieces = relativePath.split('/');
  const name = pieces.pop() ?? '';
  if (!name) throw new InvalidExportPath(relativePath);
  if (target.kind === 'path') {
    const root = requirePath(target);
    // The grant covers everything below the root, folders created later included.
    await allowFolder(root);
    if (pieces.length > 0) await invoke('fs.mkdir', { path: joinPath(root, ...pieces), recursive: true });
    await invoke('fs.write_text_file', { path: joinPath(root, ...pieces, name), contents });
    return;
  }
  let folder = requireHandle(target);
  for (const piece of pieces) folder = await folder.getDirectoryHandle(piece, { create: true });
  await writeThroughHandle(folder, name, contents);
}

/** Every Markdown file under a folder the person picks, sorted by relative path. */
export async function readMarkdownFolder(): Promise<MarkdownFolderFile[]> {
  const target = await pickBackupFolder();
  if (!target) throw new DOMException(tr('selection-cancelled'), 'AbortError');
  const { files, add } = markdownCollector();
  if (target.kind === 'path') {
    const root = requirePath(target);
    await allowFolder(root);
    await walkPath(root, '', add);
  } else {
    const handle = requireHandle(target);
    if (typeof handle.entries !== 'function') throw new FolderError('this-platform-cannot-read-the-chosen-folder');
    await walkHandle(handle, '', add);
  }
  return sortedByPath(files);
}

type AddFile = (path: string, contents: string) => void;

/** Collects files up to the limit; the next one raises. */
function markdownCollector(): { files: MarkdownFolderFile[]; add: AddFile } {
  const files: MarkdownFolderFile[] = [];
  const add = (path: string, contents: string) => {
    if (files.length >= MAX_MARKDOWN_FILES) throw new FolderError('the-folder-holds-more-than-10000-markdown-files');
    files.push({ path, contents });
  };
  return { files, add };
}

function sortedByPath(files: MarkdownFolderFile[]): MarkdownFolderFile[] {
  return files.sort((a, b) => a.path.localeCompare(b.path));
}

/** A file handed over by a folder input: its path begins with the chosen folder's own name. */
export interface PickedFolderFile {
  readonly webkitRelativePath: string;
  readonly name: string;
  text(): Promise<string>;
}

/**
 * The Markdown files of a folder handed over through a file input, where the browser has no
 * directory picker: the same files, paths and order a walk of that folder gives.
 */
export async function readMarkdownFileList(picked: Iterable<PickedFolderFile>): Promise<MarkdownFolderFile[]> {
  const { files, add } = markdownCollector();
  for (const file of picked) {
    const segments = (file.webkitRelativePath || file.name).split('/');
    const inside = segments.length > 1 ? segments.slice(1) : segments;
    if (inside.some((segment) => IGNORED_ENTRIES.has(segment)) || !MARKDOWN_NAME.test(inside[inside.length - 1] ?? '')) continue;
    add(inside.join('/'), await file.text());
  }
  return sortedByPath(files);
}

function relative(prefix: string, name: string): string {
  return prefix ? `${prefix}/${name}` : name;
}

async function walkPath(root: string, prefix: string, add: AddFile): Promise<void> {
  const { entries } = await invoke('fs.read_dir', { path: prefix ? joinPath(root, prefix) : root });
  for (const entry of entries) {
    // Links are not followed: one pointing upwards would walk for ever.
    if (IGNORED_ENTRIES.has(entry.name) || entry.isSymlink) continue;
    const path = relative(prefix, entry.name);
    if (entry.isDirectory) await walkPath(root, path, add);
    else if (entry.isFile && MARKDOWN_NAME.test(entry.name)) {
      add(path, await invoke('fs.read_text_file', { path: joinPath(root, path) }));
    }
  }
}

async function walkHandle(folder: DirectoryHandle, prefix: string, add: AddFile): Promise<void> {
  if (!folder.entries) return;
  for await (const [name, entry] of folder.entries()) {
    if (IGNORED_ENTRIES.has(name)) continue;
    const path = relative(prefix, name);
    if (entry.kind === 'directory') await walkHandle(entry, path, add);
    else if (MARKDOWN_NAME.test(name)) add(path, await (await entry.getFile()).text());
  }
}

async function listPathFiles(path: string): Promise<string[]> {
  const { entries } = await invoke('fs.read_dir', { path });
  return entries.filter((entry) => entry.isFile && !entry.isSymlink).map((entry) => entry.name);
}

/**
 * Deletes the temporary backups other than `keep`. Only names that pass the strict temporary
 * test can go; a failure stops the clean-up and leaves the rest in place.
 */
export async function removeOtherTemporaryBackups(target: FolderTarget, keep: string): Promise<void> {
  const doomed = (name: string) => isTemporaryBackupFilename(name) && name !== keep;
  if (target.kind === 'path') {
    const path = requirePath(target);
    await allowFolder(path);
    for (const name of (await listPathFiles(path)).filter(doomed)) {
      await invoke('fs.remove', { path: joinPath(path, name) });
    }
    return;
  }
  const handle = requireHandle(target);
  if (typeof handle.keys !== 'function' || typeof handle.removeEntry !== 'function') return;
  const names: string[] = [];
  for await (const name of handle.keys()) if (doomed(name)) names.push(name);
  for (const name of names) await handle.removeEntry(name);
}

/**
 * Keeps the newest `keep` files whose names pass `test`. Newness is the name's order, not the
 * file date: a name is its time, and dates on removable media can be anything.
 */
export async function pruneFolderFiles(target: FolderTarget, test: (name: string) => boolean, keep: number): Promise<void> {
  if (target.kind !== 'path') return;
  const path = requirePath(target);
  await allowFolder(path);
  const names = (await listPathFiles(path)).filter(test).sort();
  const doomed = names.slice(0, Math.max(0, names.length - Math.max(0, keep)));
  for (const name of doomed) await invoke('fs.remove', { path: joinPath(path, name) });
}

/** Asks again for a folder whose access lapsed; must run from a user gesture. */
export async function regainFolderAccess(target: FolderTarget): Promise<FolderTarget | null> {
  // The native side only learns a folder through its picker, so a path is chosen again.
  if (target.kind === 'path') return pickBackupFolder();
  if (!target.handle) return null;
  const permission = target.handle.requestPermission
    ? await target.handle.requestPermission({ mode: 'readwrite' })
    : 'granted';
  return permission === 'granted' ? target : null;
}

/** Shows a file the shell wrote by path in the file manager; false outside the desktop shell. */
export async function revealFile(path: string): Promise<boolean> {
  if (!supportsNativeFolder()) return false;
  await invoke('opener.reveal_item_in_dir', { path });
  return true;
}

/** Shows the folder in the file manager; false where that is impossible. */
export async function revealFolder(target: FolderTarget): Promise<boolean> {
  if (target.kind !== 'path' || !target.path) return false;
  await invoke('opener.reveal_item_in_dir', { path: target.path });
  return true;
}
