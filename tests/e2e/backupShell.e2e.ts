// Automatic backups in the real shell: a folder chosen through the shell's command (the native
// dialog is answered at the command boundary, the folder itself approved as the picker approves
// it), both first copies written through the shell's file commands, the temporary copy rotated
// three days later with nothing else touched, and after a restart a manual copy into the folder
// the shell no longer holds open.
import { mkdirSync, mkdtempSync, readdirSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { ShellHarness, TEST_SHELL_BINARY, waitFor, type ShellSession } from './support/shell';

let harness: ShellHarness;
let folder = '';

beforeAll(async () => {
  harness = await ShellHarness.start(TEST_SHELL_BINARY);
});

afterAll(async () => {
  await harness?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** A folder on the shell's approved list, as its native picker leaves a chosen one. */
function approvedFolder(): string {
  const chosen = realpathSync(mkdtempSync(join(tmpdir(), 'zeku-backups-')));
  mkdirSync(harness.shellDataDir, { recursive: true });
  writeFileSync(join(harness.shellDataDir, 'backup-folders.json'), JSON.stringify([chosen]));
  return chosen;
}

/** The native dialog answers with `path`; every other command goes to the shell as it is. */
async function answerPickerWith(shell: ShellSession, path: string): Promise<void> {
  await shell.execute(
    `const [path] = arguments;
     const channel = window.webkit.messageHandlers.zeku;
     const send = channel.postMessage.bind(channel);
     channel.postMessage = (message) => message && message.cmd === 'pick_backup_folder' ? Promise.resolve(path) : send(message);`,
    [path],
  );
}

/** Moves the page's clock forward, then tells it the window is visible again: the reminder checks. */
async function comeBackAfter(shell: ShellSession, ms: number): Promise<void> {
  await shell.execute(
    `const [ms] = arguments;
     const now = Date.now.bind(Date);
     Date.now = () => now() + ms;
     document.dispatchEvent(new Event('visibilitychange'));`,
    [ms],
  );
}

async function openData(shell: ShellSession): Promise<void> {
  await shell.click('button[aria-label="Open settings"]');
  await shell.execute(`[...document.querySelectorAll('.settings-nav button')].find((b) => b.textContent === 'Data').click();`);
  await shell.find('[data-testid="choose-backup-folder"]');
}

const files = () => readdirSync(folder).sort();

test('copies go into the chosen folder through the shell, the temporary one rotates, and a restart still writes there', { timeout: 180_000 }, async () => {
  folder = approvedFolder();
  writeFileSync(join(folder, 'zeku-backup-temp-2020-01-01-00-00-00.zeku.keep'), 'not ours');
  writeFileSync(join(folder, 'zeku-backup-manual-2020-01-01-00-00-00.zeku'), 'a person made this');
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    await openData(shell);
    await answerPickerWith(shell, folder);
    await shell.click('[data-testid="choose-backup-folder"]');
    await waitFor(async () => files().some((name) => name.startsWith('zeku-backup-monthly-')) && files().some((name) => /^zeku-backup-temp-.*\.zeku$/.test(name)), 30_000);
    const first = files().find((name) => /^zeku-backup-temp-.*\.zeku$/.test(name))!;
    expect(await shell.execute<string>('return document.querySelector(\'[data-testid="auto-backup-mode"]\').textContent;')).toBe(`folder “${folder}”`);
    await shell.execute(`document.querySelector('[aria-label="Close settings"]').click();`);

    await comeBackAfter(shell, 3 * 86_400_000 + 60_000);
    await waitFor(() => shell.execute<boolean>('return document.querySelector(\'[data-testid="backup-reminder"]\')?.textContent === "Copy updated";'), 30_000);
    const temporary = files().filter((name) => /^zeku-backup-temp-.*\.zeku$/.test(name));
    expect(temporary).toHaveLength(1);
    expect(temporary[0]).not.toBe(first);
    expect(files()).toEqual(
      expect.arrayContaining(['zeku-backup-temp-2020-01-01-00-00-00.zeku.keep', 'zeku-backup-manual-2020-01-01-00-00-00.zeku']),
    );
    expect(files().filter((name) => name.startsWith('zeku-backup-monthly-'))).toHaveLength(1);
  });

  // A new process: the shell's grant is gone, the folder is re-allowed before the write.
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    await openData(shell);
    const before = files().filter((name) => name.startsWith('zeku-backup-manual-')).length;
    await shell.click('[data-testid="save-backup"]');
    const status = await waitFor(() => shell.execute<string | null>('return document.querySelector(\'[data-testid="data-status"]\')?.textContent ?? null;').then((text) => (text && text.startsWith('Copy saved') ? text : null)), 30_000);
    expect(status).toBe(`Copy saved to ${folder}`);
    expect(files().filter((name) => name.startsWith('zeku-backup-manual-'))).toHaveLength(before + 1);
  });
});
