// Automatic backups in the real shell: a folder as the shell's picker leaves it (on the approved
// list, its path in the settings), both first copies written through the shell's file commands,
// the temporary copy rotated three days later with nothing else touched, and after a restart a
// manual copy into the folder the new process has not been granted yet.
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

/**
 * Stores folder mode with the folder as the picker leaves it (on the shell's approved list, the
 * settings holding its path), then reloads: the native dialog itself is not driven here.
 */
async function rememberFolder(shell: ShellSession, path: string): Promise<void> {
  // Written over the default the first check stores, so that check cannot write over it.
  await shell.executeAsync(
    `const [path, done] = arguments;
     const attempt = () => {
       const request = indexedDB.open('zeku:autobackup', 1);
       request.onupgradeneeded = () => request.result.createObjectStore('settings');
       request.onsuccess = () => {
         const db = request.result;
         const tx = db.transaction('settings', 'readwrite');
         const store = tx.objectStore('settings');
         const read = store.get('current');
         read.onsuccess = () => {
           if (read.result === undefined) {
             tx.oncomplete = () => { db.close(); setTimeout(attempt, 50); };
             return;
           }
           store.put({ mode: 'folder', target: { kind: 'path', path, name: path }, folderName: path }, 'current');
           tx.oncomplete = () => { db.close(); done(true); };
         };
       };
     };
     attempt();`,
    [path],
  );
  await shell.execute('location.reload();');
  await shell.find('[data-testid="workspace"]', 20_000);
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

test('copies go into the folder through the shell, the temporary one rotates, and after a restart a manual copy still goes there', { timeout: 180_000 }, async () => {
  folder = approvedFolder();
  writeFileSync(join(folder, 'zeku-backup-temp-2020-01-01-00-00-00.zeku.keep'), 'not ours');
  writeFileSync(join(folder, 'zeku-backup-manual-2020-01-01-00-00-00.zeku'), 'a person made this');
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    // With no dates yet both copies are due: the check at start writes them.
    await rememberFolder(shell, folder);
    await waitFor(async () => files().some((name) => name.startsWith('zeku-backup-monthly-')) && files().some((name) => /^zeku-backup-temp-.*\.zeku$/.test(name)), 30_000);
    const first = files().find((name) => /^zeku-backup-temp-.*\.zeku$/.test(name))!;
    await openData(shell);
    expect(await shell.execute<string>('return document.querySelector(\'[data-testid="auto-backup-mode"]\').textContent;')).toBe(`folder “${folder}”`);
    await shell.execute(`document.querySelector('[aria-label="Close settings"]').click();`);

    await comeBackAfter(shell, 3 * 86_400_000 + 60_000);
    // The new copy is written first, then the older temporary one goes.
    const temporaries = () => files().filter((name) => /^zeku-backup-temp-.*\.zeku$/.test(name));
    await waitFor(async () => temporaries().length === 1 && temporaries()[0] !== first && !files().some((name) => name.startsWith('.')), 30_000);
    await waitFor(() => shell.execute<boolean>('return document.querySelector(\'[data-testid="backup-reminder"]\')?.textContent === "Copy updated";'), 10_000);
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
