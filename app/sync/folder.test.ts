import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import {
  FolderPermissionLost,
  isPermissionLost,
  pickBackupFolder,
  pruneFolderFiles,
  readMarkdownFileList,
  readMarkdownFolder,
  regainFolderAccess,
  removeOtherTemporaryBackups,
  revealFolder,
  writeIntoFolder,
  writeNestedIntoFolder,
  type FolderTarget,
} from './folder';
import { fakeShell } from '../testing/fakeShell';
import { MemoryFile, MemoryFolder } from '../testing/memoryFolder';

const globals = globalThis as Record<string, unknown>;

function put(root: string, relative: string, contents = 'x') {
  const path = join(root, relative);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, contents);
}

let root: string;
beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), 'zeku-folder-'));
});
afterEach(() => {
  delete globals.window;
  rmSync(root, { recursive: true, force: true });
});

describe('a folder chosen in the desktop shell', () => {
  test('is remembered by path and still writable after a restart, because every write asks again', async () => {
    const shell = fakeShell(root);
    shell.pickNext(root);
    const target = (await pickBackupFolder()) as FolderTarget;
    expect(target).toEqual({ kind: 'path', path: root, name: root });
    shell.restart();
    await writeIntoFolder(target, 'a.zeku', 'first');
    await writeIntoFolder(target, 'a.zeku', 'second');
    expect(readFileSync(join(root, 'a.zeku'), 'utf8')).toBe('second');
    expect(shell.sent).toContain('allow_folder');
  });

  test('cancelling the picker gives null', async () => {
    fakeShell(root).pickNext(null);
    await expect(pickBackupFolder()).resolves.toBeNull();
  });

  test('a folder the native side never approved is permission-lost until it is chosen again', async () => {
    const shell = fakeShell(root);
    const stale: FolderTarget = { kind: 'path', path: root, name: root };
    const failure = await writeIntoFolder(stale, 'a.zeku', 'x').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(FolderPermissionLost);
    expect(isPermissionLost(failure)).toBe(true);
    shell.pickNext(root);
    const regained = (await regainFolderAccess(stale)) as FolderTarget;
    shell.restart();
    await writeIntoFolder(regained, 'a.zeku', 'x');
    expect(readdirSync(root)).toEqual(['a.zeku']);
  });

  test('other refusals pass through unchanged, and a missing path is named', async () => {
    fakeShell(root);
    await expect(writeIntoFolder({ kind: 'path', path: '', name: '' }, 'a', 'x')).rejects.toThrow('No folder was chosen');
    globals.window = undefined;
    await expect(writeIntoFolder({ kind: 'path', path: root, name: root }, 'a', 'x')).rejects.toThrow(/no desktop shell/);
  });

  test('nested writes create the folders between; a path without a file name is refused', async () => {
    const shell = fakeShell(root);
    shell.approved.add(root);
    const target: FolderTarget = { kind: 'path', path: root, name: root };
    await writeNestedIntoFolder(target, 'notes/active/Привет 🌍.md', '# Привет');
    await writeNestedIntoFolder(target, 'tasks.md', '- [ ] x');
    await writeNestedIntoFolder(target, 'archive/old.md', 'old');
    expect(readFileSync(join(root, 'notes/active/Привет 🌍.md'), 'utf8')).toBe('# Привет');
    expect(readFileSync(join(root, 'tasks.md'), 'utf8')).toBe('- [ ] x');
    expect(readFileSync(join(root, 'archive/old.md'), 'utf8')).toBe('old');
    await expect(writeNestedIntoFolder(target, 'notes/active/', 'x')).rejects.toThrow('Invalid export path: notes/active/');
  });

  test('reading takes every Markdown file, case-insensitively, skips the ignored folders and sorts', async () => {
    const shell = fakeShell(root);
    for (const file of ['b.md', 'A.MD', 'sub/deeper/c.md', 'notes.txt', '.git/x.md', 'sub/node_modules/y.md', '.obsidian/z.md']) {
      put(root, file, `text of ${file}`);
    }
    shell.pickNext(root);
    const files = await readMarkdownFolder();
    expect(files.map((file) => file.path)).toEqual(['A.MD', 'b.md', 'sub/deeper/c.md']);
    expect(files[2]?.contents).toBe('text of sub/deeper/c.md');
  });

  test('reading is refused when cancelled', async () => {
    fakeShell(root).pickNext(null);
    await expect(readMarkdownFolder()).rejects.toMatchObject({ name: 'AbortError', message: 'Selection cancelled' });
  });

  test('the clean-up removes only the other temporary backups, never a monthly, manual or look-alike file', async () => {
    const shell = fakeShell(root);
    shell.approved.add(root);
    const names = [
      'zeku-backup-temp-2026-01-01-10-00-00.zeku',
      'zeku-backup-temp-2026-01-02-10-00-00.zeku',
      'zeku-backup-temp-2026-01-03-10-00-00.zeku',
      'zeku-backup-temp-2026-01-03-10-00-00.zeku.bak',
      'zeku-backup-temp-2026-1-03-10-00-00.zeku',
      'zeku-backup-monthly-2026-01-01.zeku',
      'zeku-backup-manual-2026-01-01-09-00-00.zeku',
      'holiday.jpg',
    ];
    for (const name of names) put(root, name);
    mkdirSync(join(root, 'zeku-backup-temp-2025-01-01-10-00-00.zeku')); // a folder is not a backup
    await removeOtherTemporaryBackups({ kind: 'path', path: root, name: root }, names[2] as string);
    expect(readdirSync(root).sort()).toEqual([...names.slice(2), 'zeku-backup-temp-2025-01-01-10-00-00.zeku'].sort());
  });

  test.each([
    [7, 5, ['s-03', 's-04', 's-05', 's-06', 's-07']],
    [7, 0, []],
    [3, 5, ['s-01', 's-02', 's-03']],
  ])('pruning %i matching files keeping %i leaves the newest names', async (count, keep, left) => {
    const shell = fakeShell(root);
    shell.approved.add(root);
    // Written newest first so file dates disagree with the names.
    for (let i = count; i >= 1; i--) put(root, `s-0${i}`);
    put(root, 'other');
    await pruneFolderFiles({ kind: 'path', path: root, name: root }, (name) => name.startsWith('s-'), keep);
    expect(readdirSync(root).sort()).toEqual([...left, 'other'].sort());
  });

  test('reveal asks the opener for a path and declines a handle', async () => {
    const shell = fakeShell(root);
    // Like the shell, the stand-in shows only what lies inside a folder granted in this process.
    await expect(revealFolder({ kind: 'path', path: root, name: root })).rejects.toThrow('outside the allowed scope');
    shell.pickNext(root);
    await pickBackupFolder();
    shell.sent.length = 0;
    await expect(revealFolder({ kind: 'path', path: root, name: root })).resolves.toBe(true);
    expect(shell.sent).toEqual(['opener.reveal_item_in_dir']);
    await expect(revealFolder({ kind: 'handle', handle: new MemoryFolder('x'), name: 'x' })).resolves.toBe(false);
  });
});

describe('a folder handed over by the browser', () => {
  function withPicker(folder: MemoryFolder | null) {
    globals.window = {
      showDirectoryPicker: async () => {
        if (!folder) throw new DOMException('The user aborted a request.', 'AbortError');
        return folder;
      },
    };
  }

  test('is picked as a handle; cancelling gives null; without a picker the platform is named', async () => {
    const folder = new MemoryFolder('Backups');
    withPicker(folder);
    await expect(pickBackupFolder()).resolves.toEqual({ kind: 'handle', handle: folder, name: 'Backups' });
    withPicker(null);
    await expect(pickBackupFolder()).resolves.toBeNull();
    globals.window = {};
    await expect(pickBackupFolder()).rejects.toThrow('This platform cannot pick a folder to write to');
  });

  test('writes flat and nested files, and a lapsed permission is permission-lost until granted again', async () => {
    const folder = new MemoryFolder('Backups');
    const target: FolderTarget = { kind: 'handle', handle: folder, name: 'Backups' };
    await writeIntoFolder(target, 'a.zeku', 'one');
    await writeNestedIntoFolder(target, 'notes/archive/b.md', 'two');
    expect((folder.children.get('a.zeku') as MemoryFile).contents).toBe('one');
    const archive = (folder.children.get('notes') as MemoryFolder).children.get('archive') as MemoryFolder;
    expect((archive.children.get('b.md') as MemoryFile).contents).toBe('two');
    folder.permission = 'prompt';
    await expect(writeIntoFolder(target, 'a.zeku', 'x')).rejects.toBeInstanceOf(FolderPermissionLost);
    await expect(regainFolderAccess(target)).resolves.toBeNull();
    folder.permission = 'granted';
    await expect(regainFolderAccess(target)).resolves.toBe(target);
    await expect(regainFolderAccess({ kind: 'handle', handle: null, name: '' })).resolves.toBeNull();
  });

  test('reads Markdown through the handle, skipping ignored entries', async () => {
    withPicker(new MemoryFolder('Vault').file('z.md', 'z').file('a/b.md', 'b').file('.git/c.md', 'c').file('d.txt', 'd'));
    const files = await readMarkdownFolder();
    expect(files).toEqual([
      { path: 'a/b.md', contents: 'b' },
      { path: 'z.md', contents: 'z' },
    ]);
  });

  test('the 10,001st Markdown file is refused', async () => {
    const folder = new MemoryFolder('Big');
    for (let i = 0; i <= 10_000; i++) folder.file(`n${i}.md`, '');
    withPicker(folder);
    await expect(readMarkdownFolder()).rejects.toThrow('The folder holds more than 10,000 Markdown files');
    folder.children.delete('n0.md');
    await expect(readMarkdownFolder()).resolves.toHaveLength(10_000);
  });

  test('the temporary clean-up removes only temporary backups; pruning leaves handles alone', async () => {
    const folder = new MemoryFolder('Backups')
      .file('zeku-backup-temp-2026-01-01-10-00-00.zeku', '')
      .file('zeku-backup-temp-2026-01-02-10-00-00.zeku', '')
      .file('zeku-backup-monthly-2026-01-01.zeku', '');
    const target: FolderTarget = { kind: 'handle', handle: folder, name: 'Backups' };
    await removeOtherTemporaryBackups(target, 'zeku-backup-temp-2026-01-02-10-00-00.zeku');
    await pruneFolderFiles(target, () => true, 0);
    expect([...folder.children.keys()]).toEqual(['zeku-backup-temp-2026-01-02-10-00-00.zeku', 'zeku-backup-monthly-2026-01-01.zeku']);
  });
});

describe('a folder handed over through a file input', () => {
  const picked = (path: string, contents = path) => ({ webkitRelativePath: path, name: path.split('/').pop()!, text: async () => contents });

  test('gives the paths inside the chosen folder, sorted, without ignored entries or other files', async () => {
    const files = await readMarkdownFileList([
      picked('Vault/z.md'),
      picked('Vault/Работа/План.MD'),
      picked('Vault/.obsidian/x.md'),
      picked('Vault/a/node_modules/y.md'),
      picked('Vault/notes.txt'),
      picked('Vault/a/b.md'),
    ]);
    expect(files).toEqual([
      { path: 'a/b.md', contents: 'Vault/a/b.md' },
      { path: 'z.md', contents: 'Vault/z.md' },
      { path: 'Работа/План.MD', contents: 'Vault/Работа/План.MD' },
    ]);
  });

  test('the 10,001st Markdown file is refused', async () => {
    const many = Array.from({ length: 10_001 }, (_, i) => picked(`Big/n${i}.md`, ''));
    await expect(readMarkdownFileList(many)).rejects.toThrow('The folder holds more than 10,000 Markdown files');
    await expect(readMarkdownFileList(many.slice(1))).resolves.toHaveLength(10_000);
  });
});
