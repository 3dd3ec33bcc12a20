// The copy taken before a restore, written through the real folder layer into a real temporary
// folder by a stand-in shell that answers like the native side.
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { useAppProcess } from './testing/appProcess';
import { fakeShell } from './testing/fakeShell';

vi.setConfig({ testTimeout: 30_000 });

const app = useAppProcess();
let root = '';
let shell: ReturnType<typeof fakeShell>;

beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), 'zeku-safety-copy-'));
  shell = fakeShell(root);
});

afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
  rmSync(root, { recursive: true, force: true });
});

async function started() {
  const { store } = await app.load();
  await (await import('./bootstrap')).bootstrap();
  const note = store.workspace.createNote({ title: 'Current' });
  await store.withNoteBody(note.id, (text) => text.doc!.transact(() => text.insert(0, 'current text')));
  await store.rootPersistenceBarrier();
  return {
    store,
    copy: await import('./safetyCopy'),
    transfer: await import('./dataTransfer'),
    storage: await import('./storage'),
    auto: await import('./autoBackup'),
  };
}

test.each([
  ['the folder of the automatic backups', true],
  ['the downloads folder when no folder is chosen', false],
])('the copy is written into %s under its own name before the request is stored', async (_, automatic) => {
  const p = await started();
  const backup = await p.transfer.createPortableBackup();
  shell.pickNext(root);
  if (automatic) await p.auto.chooseBackupFolder();
  const folder = automatic ? root : shell.downloads;
  const listed = () => (existsSync(folder) ? readdirSync(folder) : []);
  const before = new Set(listed());
  const copy = await p.copy.requestRestoreAfterSafetyCopy(backup);
  const added = listed().filter((name) => !before.has(name));
  expect(added).toHaveLength(1);
  expect(added[0]).toMatch(/^zeku-backup-before-restore-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}\.zeku$/);
  expect(copy).toEqual({ kind: 'folder', name: added[0], folder });
  // The copy holds the state it protects, and it is complete enough to restore.
  const text = readFileSync(join(folder, added[0]!), 'utf8');
  expect(() => p.transfer.validatePortableBackup(text)).not.toThrow();
  expect(shell.sent).toContain(automatic ? 'fs.write_text_file' : 'save_backup_to_downloads');
  // Without a chosen folder nobody is asked to pick one: the restore waits for the shell alone.
  if (!automatic) expect(shell.sent).not.toContain('pick_backup_folder');
  expect(await p.storage.takePendingRestore()).not.toBeNull();
});

test.each([
  ['the chosen folder', 'fs.write_text_file'],
  ['the downloads folder', 'save_backup_to_downloads'],
])('a copy the file layer refuses in %s stops the restore with the reason, and nothing is requested', async (_, command) => {
  const p = await started();
  const backup = await p.transfer.createPortableBackup();
  shell.pickNext(root);
  if (command === 'fs.write_text_file') await p.auto.chooseBackupFolder();
  const before = readdirSync(root);
  shell.failNext(command, 'No space left on device');
  await expect(p.copy.requestRestoreAfterSafetyCopy(backup)).rejects.toThrow(
    'The copy of the current state could not be saved, so nothing was restored: No space left on device',
  );
  expect(await p.storage.takePendingRestore()).toBeNull();
  expect(readdirSync(root)).toEqual(before);
});

test('a downloads folder that cannot be opened stops the restore with the shell\'s reason', async () => {
  const p = await started();
  writeFileSync(shell.downloads, 'not a folder');
  await expect(p.copy.requestRestoreAfterSafetyCopy(await p.transfer.createPortableBackup())).rejects.toThrow(
    `The copy of the current state could not be saved, so nothing was restored: ${shell.downloads}:`,
  );
  expect(await p.storage.takePendingRestore()).toBeNull();
});

const name = 'zeku-backup-before-restore-2027-01-31-10-00-00.zeku';

test('a link planted at the copy\'s name in the downloads folder is passed over and its target left untouched', async () => {
  const p = await started();
  const outside = join(root, 'outside.txt');
  writeFileSync(outside, 'precious');
  mkdirSync(shell.downloads);
  vi.useFakeTimers({ toFake: ['Date'] });
  try {
    vi.setSystemTime(new Date(2027, 0, 31, 10, 0, 0));
    symlinkSync(outside, join(shell.downloads, name));
    const copy = await p.copy.requestRestoreAfterSafetyCopy(await p.transfer.createPortableBackup());
    expect(copy).toEqual({ kind: 'folder', name: name.replace('.zeku', ' (1).zeku'), folder: shell.downloads });
  } finally {
    vi.useRealTimers();
  }
  expect(readFileSync(outside, 'utf8')).toBe('precious');
  expect(lstatSync(join(shell.downloads, name)).isSymbolicLink()).toBe(true);
});

test('a backup folder no longer approved after a restart is pointed at again for the copy, and remembered', async () => {
  const p = await started();
  shell.pickNext(root);
  await p.auto.chooseBackupFolder();
  shell = fakeShell(root);
  const other = mkdtempSync(join(tmpdir(), 'zeku-safety-copy-other-'));
  try {
    shell.pickNext(other);
    const copy = await p.copy.requestRestoreAfterSafetyCopy(await p.transfer.createPortableBackup());
    expect(copy).toMatchObject({ kind: 'folder', folder: other });
    expect(readdirSync(other)).toEqual([copy!.name]);
    expect(await p.auto.readBackupSettings()).toMatchObject({ target: { path: other }, folderName: other });
  } finally {
    rmSync(other, { recursive: true, force: true });
  }
});
