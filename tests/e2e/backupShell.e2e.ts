// Automatic backups in the real shell, with the folder chosen through the settings' own button:
// the shell's folder command shows its dialog (answered by the test in the test build), approves
// the folder and hands its path back, and the interface stores it and writes both first copies
// there. On a fixed clock the temporary copy then rotates with nothing else touched and a monthly
// copy is added a month on; a cancelled dialog changes nothing; after a restart a manual copy goes
// into the folder the new process has not been granted yet.
import { existsSync, mkdtempSync, readFileSync, readdirSync, realpathSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { ShellHarness, TEST_SHELL_BINARY, waitFor, type ShellSession } from './support/shell';

let harness: ShellHarness;
const made: string[] = [];

beforeAll(async () => {
  harness = await ShellHarness.start(TEST_SHELL_BINARY);
});

afterAll(async () => {
  await harness?.close();
  for (const path of made) rmSync(path, { recursive: true, force: true });
});

function freshFolder(): string {
  const folder = realpathSync(mkdtempSync(join(tmpdir(), 'zeku-backups-')));
  made.push(folder);
  return folder;
}

const approvedList = () => join(harness.shellDataDir, 'backup-folders.json');
const approved = (): unknown => (existsSync(approvedList()) ? JSON.parse(readFileSync(approvedList(), 'utf8')) : null);

/** Local times: the copies' names carry the local date and time. */
const at = (month: number, day: number, hour: number, minute: number) => new Date(2031, month - 1, day, hour, minute).getTime();

/** Fixes the page's clock at `ms`; with `returning`, the window then comes back into view and the schedule is checked. */
async function setClock(shell: ShellSession, ms: number, returning = false): Promise<void> {
  await shell.execute(
    `const [ms, returning] = arguments;
     Date.now = () => ms;
     if (returning) document.dispatchEvent(new Event('visibilitychange'));`,
    [ms, returning],
  );
}

async function openData(shell: ShellSession): Promise<void> {
  await shell.click('button[aria-label="Open settings"]');
  await shell.execute(`[...document.querySelectorAll('.settings-nav button')].find((b) => b.textContent === 'Data').click();`);
  await shell.find('[data-testid="choose-backup-folder"]');
}

async function closeSettings(shell: ShellSession): Promise<void> {
  await shell.execute(`document.querySelector('[aria-label="Close settings"]').click();`);
}

const modeText = (shell: ShellSession) => shell.execute<string>('return document.querySelector(\'[data-testid="auto-backup-mode"]\').textContent;');

/** The automatic-backup settings as the interface stored them. */
const stored = (shell: ShellSession) =>
  shell.executeAsync<{ mode: string; folderName?: string; target?: { kind: string; path?: string } }>(
    `const done = arguments[0];
     const request = indexedDB.open('zeku:autobackup');
     request.onsuccess = () => {
       const db = request.result;
       const read = db.transaction('settings', 'readonly').objectStore('settings').get('current');
       read.onsuccess = () => { db.close(); done(read.result); };
     };`,
  );

const alerts = (shell: ShellSession) => shell.execute<string[]>('return [...document.querySelectorAll(\'[data-testid="auto-backup"] [role="alert"]\')].map((e) => e.textContent);');

/**
 * Presses the settings' folder button with the dialog answered by `answer` (null: cancelled) and
 * waits until the dialog took it and the interface has dealt with the command's answer.
 */
async function chooseThroughTheShell(shell: ShellSession, answer: string | null): Promise<void> {
  harness.answerPathDialog(answer);
  await shell.click('[data-testid="choose-backup-folder"]');
  await waitFor(async () => harness.pathDialogAnswered(), 10_000);
  await waitFor(() => shell.execute<boolean>('return !document.querySelector(\'[data-testid="choose-backup-folder"]\').disabled;'), 30_000);
}

test('a cancelled folder dialog changes nothing', { timeout: 120_000 }, async () => {
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    await openData(shell);
    expect(await modeText(shell)).toBe('reminder');
    const before = await stored(shell);
    expect(before.mode).toBe('reminder');
    await chooseThroughTheShell(shell, null);
    expect(await stored(shell)).toEqual(before);
    expect(await modeText(shell)).toBe('reminder');
    expect(await alerts(shell)).toEqual([]);
    expect(approved()).toBeNull();
  });
});

test('copies go into the folder chosen through the shell, rotate on their schedule, and after a restart a manual copy still goes there', { timeout: 180_000 }, async () => {
  const folder = freshFolder();
  const files = () => readdirSync(folder).sort();
  writeFileSync(join(folder, 'zeku-backup-temp-2020-01-01-00-00-00.zeku.keep'), 'not ours');
  writeFileSync(join(folder, 'zeku-backup-manual-2020-01-01-00-00-00.zeku'), 'a person made this');
  const foreign = ['zeku-backup-manual-2020-01-01-00-00-00.zeku', 'zeku-backup-temp-2020-01-01-00-00-00.zeku.keep'];
  // The person picks the folder through a link to it: the shell approves and answers the folder itself.
  const link = join(freshFolder(), 'link-to-backups');
  symlinkSync(folder, link);

  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    await setClock(shell, at(1, 30, 10, 0));
    await openData(shell);
    // Both first copies are written as soon as the folder is chosen.
    await chooseThroughTheShell(shell, link);
    expect(await alerts(shell)).toEqual([]);
    expect(approved()).toEqual([folder]);
    expect(await stored(shell)).toMatchObject({ mode: 'folder', folderName: folder, target: { kind: 'path', path: folder } });
    await waitFor(async () => (await modeText(shell)) === `folder “${folder}”`, 10_000);
    await waitFor(async () => files().length === 4, 30_000);
    expect(files()).toEqual(['zeku-backup-monthly-2031-01-30.zeku', 'zeku-backup-temp-2031-01-30-10-00-00.zeku', ...foreign].sort());
    const copy = readFileSync(join(folder, 'zeku-backup-temp-2031-01-30-10-00-00.zeku'), 'utf8');
    expect(readFileSync(join(folder, 'zeku-backup-monthly-2031-01-30.zeku'), 'utf8')).toBe(copy);
    expect(copy.length).toBeGreaterThan(0);
    await closeSettings(shell);

    // Three days on: a new temporary copy is written first, then the older one goes.
    await setClock(shell, at(2, 2, 10, 1), true);
    const afterRotation = ['zeku-backup-monthly-2031-01-30.zeku', 'zeku-backup-temp-2031-02-02-10-01-00.zeku', ...foreign].sort();
    await waitFor(async () => JSON.stringify(files()) === JSON.stringify(afterRotation), 30_000);
    await waitFor(() => shell.execute<boolean>('return document.querySelector(\'[data-testid="backup-reminder"]\')?.textContent === "Copy updated";'), 10_000);

    // Choosing another folder and cancelling keeps the folder, its approval and its copies.
    await openData(shell);
    const chosen = await stored(shell);
    await chooseThroughTheShell(shell, null);
    expect(await stored(shell)).toEqual(chosen);
    expect(await modeText(shell)).toBe(`folder “${folder}”`);
    expect(approved()).toEqual([folder]);
    expect(files()).toEqual(afterRotation);
    await closeSettings(shell);

    // A month after the first: the next monthly copy beside the first, which is never deleted.
    await setClock(shell, at(2, 28, 10, 2), true);
    await waitFor(async () => files().length === 5 && !files().includes('zeku-backup-temp-2031-02-02-10-01-00.zeku'), 30_000);
    expect(files()).toEqual(
      ['zeku-backup-monthly-2031-01-30.zeku', 'zeku-backup-monthly-2031-02-28.zeku', 'zeku-backup-temp-2031-02-28-10-02-00.zeku', ...foreign].sort(),
    );
  });

  // A new process: the shell's grant is gone, and the folder on its approved list is allowed again
  // before the write.
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    await openData(shell);
    expect(await modeText(shell)).toBe(`folder “${folder}”`);
    const before = files().filter((name) => name.startsWith('zeku-backup-manual-')).length;
    await shell.click('[data-testid="save-backup"]');
    const status = await waitFor(() => shell.execute<string | null>('return document.querySelector(\'[data-testid="data-status"]\')?.textContent ?? null;').then((text) => (text && text.startsWith('Saved ') ? text : null)), 30_000);
    const written = files().filter((name) => name.startsWith('zeku-backup-manual-'));
    expect(written).toHaveLength(before + 1);
    // The line names the file and the folder, and offers to show it there.
    // Names carry the moment, so the newest sorts last.
    expect(status).toBe(`Saved ${written.sort().at(-1)} to ${folder}`);
    expect(await shell.execute<boolean>('return document.querySelector(\'[data-testid="show-saved-backup"]\') !== null;')).toBe(true);
  });
});
