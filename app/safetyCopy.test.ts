// The copy taken before a restore, written through the real folder layer into a real temporary
// folder by a stand-in shell that answers like the native side.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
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
  ['a folder picked for it', false],
])('the copy is written into %s under its own name before the request is stored', async (_, automatic) => {
  const p = await started();
  const backup = await p.transfer.createPortableBackup();
  shell.pickNext(root);
  if (automatic) await p.auto.chooseBackupFolder();
  const before = new Set(readdirSync(root));
  const copy = await p.copy.requestRestoreAfterSafetyCopy(backup);
  const added = readdirSync(root).filter((name) => !before.has(name));
  expect(added).toHaveLength(1);
  expect(added[0]).toMatch(/^zeku-backup-before-restore-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}\.zeku$/);
  expect(copy).toEqual({ kind: 'folder', name: added[0], folder: root });
  // The copy holds the state it protects, and it is complete enough to restore.
  const text = readFileSync(join(root, added[0]!), 'utf8');
  expect(() => p.transfer.validatePortableBackup(text)).not.toThrow();
  expect(shell.sent.indexOf('fs.write_text_file')).toBeGreaterThanOrEqual(0);
  expect(await p.storage.takePendingRestore()).not.toBeNull();
});

test('a copy the file layer refuses stops the restore with the reason, and nothing is requested', async () => {
  const p = await started();
  const backup = await p.transfer.createPortableBackup();
  shell.pickNext(root);
  shell.failNext('fs.write_text_file', 'No space left on device');
  await expect(p.copy.requestRestoreAfterSafetyCopy(backup)).rejects.toThrow(
    'The copy of the current state could not be saved, so nothing was restored: No space left on device',
  );
  expect(await p.storage.takePendingRestore()).toBeNull();
  expect(readdirSync(root)).toEqual([]);
});

test('a cancelled choice of the folder requests nothing', async () => {
  const p = await started();
  shell.pickNext(null);
  expect(await p.copy.requestRestoreAfterSafetyCopy(await p.transfer.createPortableBackup())).toBeNull();
  expect(await p.storage.takePendingRestore()).toBeNull();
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
