// Automatic backups with a fixed clock, written through the real folder layer into a real
// temporary folder by a stand-in shell that grants and approves folders like the native side.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { useAppProcess } from './testing/appProcess';
import { fakeShell } from './testing/fakeShell';

vi.setConfig({ testTimeout: 30_000 });

const app = useAppProcess();
const DAY = 86_400_000;
const START = new Date(2027, 0, 31, 10, 0, 0).getTime();
let root = '';
let shell: ReturnType<typeof fakeShell>;

beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), 'zeku-auto-backup-'));
  shell = fakeShell(root);
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(START);
});

afterEach(() => {
  vi.useRealTimers();
  delete (globalThis as Record<string, unknown>).window;
  rmSync(root, { recursive: true, force: true });
});

async function started() {
  const { store } = await app.load();
  await (await import('./bootstrap')).bootstrap();
  const note = store.workspace.createNote({ title: 'Kept' });
  await store.withNoteBody(note.id, (text) => text.doc!.transact(() => text.insert(0, 'kept text')));
  return { store, auto: await import('./autoBackup') };
}

const files = () => readdirSync(root).sort();
const kinds = () => files().map((name) => name.replace(/-\d.*$/, ''));
const at = (ms: number) => new Date(ms).toISOString();

describe('automatic backups into a folder', () => {
  test('choosing a folder writes a temporary and a monthly copy at once, next ones due in three days and a month', async () => {
    const { auto } = await started();
    shell.pickNext(root);
    const settings = await auto.chooseBackupFolder();
    expect(files()).toEqual(['zeku-backup-monthly-2027-01-31.zeku', 'zeku-backup-temp-2027-01-31-10-00-00.zeku']);
    expect(settings).toMatchObject({ mode: 'folder', folderName: root, tempDueAt: at(START + 3 * DAY), monthlyDueAt: at(new Date(2027, 1, 28, 10).getTime()) });
    const file = JSON.parse(readFileSync(join(root, files()[0]!), 'utf8')) as { version: number; spaces: unknown[] };
    expect(file).toMatchObject({ version: 2, skipped: [] });
    expect(file.spaces).toHaveLength(1);
  });

  test('a cancelled choice changes nothing', async () => {
    const { auto } = await started();
    shell.pickNext(null);
    expect(await auto.chooseBackupFolder()).toBeNull();
    expect((await auto.readBackupSettings()).mode).toBe('reminder');
  });

  test('over two months the temporary copy rotates, a monthly copy appears once a month, and nothing else is touched', async () => {
    const { auto } = await started();
    const others = ['zeku-backup-manual-2026-05-01-10-00-00.zeku', 'zeku-backup-temp-2026-05-01-10-00-00.zeku.bak', 'notes.txt'];
    for (const name of others) writeFileSync(join(root, name), 'theirs');
    shell.pickNext(root);
    await auto.chooseBackupFolder();
    const checks: string[] = [];
    for (let day = 1; day <= 60; day += 1) {
      vi.setSystemTime(START + day * DAY);
      const check = await auto.checkDueBackup();
      checks.push(check.state);
      expect(files().filter((name) => name.startsWith('zeku-backup-temp-2027'))).toHaveLength(1);
    }
    // Every third day a temporary copy, on 28 February and 28 March a monthly one; quiet between.
    expect(checks.filter((state) => state === 'saved')).toHaveLength(22);
    expect(checks.filter((state) => state === 'idle')).toHaveLength(38);
    expect(files().filter((name) => name.startsWith('zeku-backup-monthly-'))).toEqual([
      'zeku-backup-monthly-2027-01-31.zeku',
      'zeku-backup-monthly-2027-02-28.zeku',
      'zeku-backup-monthly-2027-03-28.zeku',
    ]);
    expect(files().filter((name) => name.startsWith('zeku-backup-temp-2027'))).toEqual(['zeku-backup-temp-2027-04-01-10-00-00.zeku']);
    for (const name of others) expect(readFileSync(join(root, name), 'utf8')).toBe('theirs');
  });

  test('a failing clean-up still counts the new copy as saved', async () => {
    const { auto } = await started();
    shell.pickNext(root);
    await auto.chooseBackupFolder();
    shell.failNext('fs.remove', 'Permission denied');
    vi.setSystemTime(START + 3 * DAY);
    expect(await auto.checkDueBackup()).toEqual({ state: 'saved', at: at(START + 3 * DAY) });
    expect(kinds().filter((kind) => kind === 'zeku-backup-temp')).toHaveLength(2);
    expect((await auto.readBackupSettings()).tempDueAt).toBe(at(START + 6 * DAY));
  });

  test('after a restart a folder the native side no longer approves asks for access, and "Restore access" writes the copy', async () => {
    const { auto } = await started();
    shell.pickNext(root);
    await auto.chooseBackupFolder();
    shell = fakeShell(root);
    vi.setSystemTime(START + 3 * DAY);
    expect(await auto.checkDueBackup()).toEqual({ state: 'due', reason: 'permission' });
    shell.pickNext(root);
    expect(await auto.retryFolderBackup()).toBe(true);
    expect(files()).toContain('zeku-backup-temp-2027-02-03-10-00-00.zeku');
    expect(await auto.checkDueBackup()).toEqual({ state: 'idle' });
  });

  test('a removed folder is reported with the file layer’s words and the folder path, and the dates stay', async () => {
    const { auto } = await started();
    shell.pickNext(root);
    const before = await auto.chooseBackupFolder();
    rmSync(root, { recursive: true });
    vi.setSystemTime(START + 3 * DAY);
    const check = await auto.checkDueBackup();
    expect(check).toMatchObject({ state: 'due', reason: 'error' });
    const message = check.state === 'due' ? (check.message ?? '') : '';
    expect(message).toContain('ENOENT');
    expect(message.endsWith(`(${root})`)).toBe(true);
    const after = await auto.readBackupSettings();
    expect(after.lastError).toBe(check.state === 'due' ? check.message : '');
    expect(after.tempDueAt).toBe(before!.tempDueAt);
  });

  test('an installation with a space that cannot be read writes no copy and names the space', async () => {
    const spaces = await import('./spaces');
    spaces.initialiseFirstSpace('Home');
    spaces.adoptSpace('01HZY3K8J2Q4V5W6X7Y8Z9A0BC', 'Locked one');
    localStorage.setItem('zeku:spaceKeys', JSON.stringify({ '01HZY3K8J2Q4V5W6X7Y8Z9A0BC': { v: 1 } }));
    const { auto } = await started();
    shell.pickNext(root);
    const settings = await auto.chooseBackupFolder();
    expect(files()).toEqual([]);
    expect(settings?.lastError).toContain('The backup could not read these spaces: Locked one.');
    expect(settings).toMatchObject({ tempDueAt: at(START), monthlyDueAt: at(START) });
  });

  test('"Save backup" writes a manual copy into the folder and moves both schedules', async () => {
    const { auto } = await started();
    shell.pickNext(root);
    await auto.chooseBackupFolder();
    vi.setSystemTime(START + DAY);
    expect(await auto.saveBackupNow()).toEqual({
      file: 'zeku-backup-manual-2027-02-01-10-00-00.zeku',
      folder: root,
      path: join(root, 'zeku-backup-manual-2027-02-01-10-00-00.zeku'),
    });
    expect(files()).toContain('zeku-backup-manual-2027-02-01-10-00-00.zeku');
    expect(await auto.readBackupSettings()).toMatchObject({ lastRunAt: at(START + DAY), tempDueAt: at(START + 4 * DAY) });
  });
});

describe('"Save backup" in the shell without a chosen folder', () => {
  test('goes into the downloads folder under the name the shell answers, and that file can be shown', async () => {
    const { auto } = await started();
    const { revealFile } = await import('./sync/folder');
    const name = 'zeku-backup-manual-2027-01-31-10-00-00.zeku';
    const first = await auto.saveBackupNow();
    expect(first).toEqual({ file: name, folder: null, path: join(shell.downloads, name) });
    // Within the same second the name is taken: the shell numbers the next one and says so.
    const second = await auto.saveBackupNow();
    expect(second).toEqual({ file: 'zeku-backup-manual-2027-01-31-10-00-00 (1).zeku', folder: null, path: join(shell.downloads, second.file) });
    expect(readdirSync(shell.downloads).sort()).toEqual([second.file, name]);
    expect(() => JSON.parse(readFileSync(second.path!, 'utf8')) as unknown).not.toThrow();
    expect(shell.sent).not.toContain('pick_backup_folder');
    expect(await revealFile(second.path!)).toBe(true);
    expect(shell.revealed).toEqual([second.path]);
    expect(await auto.readBackupSettings()).toMatchObject({ lastRunAt: at(START) });
  });

  test('a write the shell refuses is an error and marks nothing saved', async () => {
    const { auto } = await started();
    const before = await auto.readBackupSettings();
    shell.failNext('save_backup_to_downloads', 'Read-only file system');
    await expect(auto.saveBackupNow()).rejects.toThrow('Read-only file system');
    expect(await auto.readBackupSettings()).toEqual(before);
  });
});

describe('automatic backups when a write fails', () => {
  test('a temporary copy that cannot be written leaves the older one in place', async () => {
    const { auto } = await started();
    shell.pickNext(root);
    await auto.chooseBackupFolder();
    shell.failNext('fs.write_text_file', 'No space left on device');
    vi.setSystemTime(START + 3 * DAY);
    expect(await auto.checkDueBackup()).toMatchObject({ state: 'due', reason: 'error' });
    expect(files()).toContain('zeku-backup-temp-2027-01-31-10-00-00.zeku');
  });

  test.each([
    ['"Save backup"', (auto: typeof import('./autoBackup')) => auto.saveBackupNow()],
    ['"Restore access"', (auto: typeof import('./autoBackup')) => auto.retryFolderBackup()],
  ] as const)('a folder chosen again through %s is remembered even when the write into it fails', async (_, press) => {
    const { auto } = await started();
    shell.pickNext(root);
    await auto.chooseBackupFolder();
    // After a restart the native side no longer approves the folder; the person picks another one.
    shell = fakeShell(root);
    const other = mkdtempSync(join(tmpdir(), 'zeku-auto-backup-other-'));
    try {
      shell.pickNext(other);
      shell.failNext('fs.write_text_file', 'Read-only file system');
      await press(auto).catch(() => undefined);
      expect(await auto.readBackupSettings()).toMatchObject({ target: { kind: 'path', path: other }, folderName: other });
    } finally {
      rmSync(other, { recursive: true, force: true });
    }
  });
});

describe('backup reminders', () => {
  test('a new installation is reminded after three days; "Later" silences it for a day; an account keeps it quiet', async () => {
    const { auto } = await started();
    expect(await auto.checkDueBackup()).toEqual({ state: 'idle' });
    vi.setSystemTime(START + 3 * DAY);
    expect(await auto.checkDueBackup()).toEqual({ state: 'due', reason: 'reminder' });
    await auto.snoozeBackup();
    vi.setSystemTime(START + 4 * DAY - 1);
    expect(await auto.checkDueBackup()).toEqual({ state: 'idle' });
    vi.setSystemTime(START + 4 * DAY);
    expect(await auto.checkDueBackup()).toEqual({ state: 'due', reason: 'reminder' });
    auto.setCloudAccountPresence(() => true);
    expect(await auto.checkDueBackup()).toEqual({ state: 'idle' });
  });

  test('settings of an earlier version with one date make both kinds due then; the first copy removes it', async () => {
    const { auto } = await started();
    await auto.writeBackupSettings({ mode: 'folder', target: { kind: 'path', path: root, name: root }, dueAt: at(START + DAY) });
    shell.pickNext(root);
    await (await import('./sync/folder')).pickBackupFolder();
    expect(await auto.checkDueBackup()).toEqual({ state: 'idle' });
    vi.setSystemTime(START + DAY);
    expect(await auto.checkDueBackup()).toMatchObject({ state: 'saved' });
    expect(kinds()).toEqual(['zeku-backup-monthly', 'zeku-backup-temp']);
    expect((await auto.readBackupSettings()).dueAt).toBeUndefined();
  });

  test('switched off, nothing is ever due', async () => {
    const { auto } = await started();
    await auto.disableBackup();
    vi.setSystemTime(START + 90 * DAY);
    expect(await auto.checkDueBackup()).toEqual({ state: 'idle' });
    await auto.snoozeBackup();
    await auto.markBackupSavedManually();
    expect(await auto.readBackupSettings()).toEqual({ mode: 'off' });
  });
});
