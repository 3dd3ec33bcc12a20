// Backups in the real shell with no backup folder chosen: "Save backup" and the copy taken before a
// restore go into the person's downloads folder through the shell's own command, and the restore
// waits for its answer. A downloads folder the shell cannot write into stops the restore with the
// reason, and nothing is replaced. The one stand-in is the person's choice of the backup file in
// the engine's file chooser: the file input is handed the file as if it had been chosen.
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { ShellHarness, TEST_SHELL_BINARY, waitFor, type ShellSession } from './support/shell';

let harness: ShellHarness;

beforeAll(async () => {
  harness = await ShellHarness.start(TEST_SHELL_BINARY);
});

afterAll(async () => {
  await harness?.close();
});

/** No user-dirs.dirs in the harness's home: the shell takes the home's "Downloads". */
const downloads = () => join(dirname(harness.dataHome), 'Downloads');
const listed = () => (existsSync(downloads()) ? readdirSync(downloads()).sort() : []);

async function openData(shell: ShellSession): Promise<void> {
  await shell.click('button[aria-label="Open settings"]');
  await shell.execute(`[...document.querySelectorAll('.settings-nav button')].find((b) => b.textContent === 'Data').click();`);
  await shell.find('[data-testid="save-backup"]');
}

const status = (shell: ShellSession) =>
  shell.execute<{ text: string; role: string } | null>(
    'const line = document.querySelector(\'[data-testid="data-status"]\'); return line ? { text: line.textContent, role: line.getAttribute("role") } : null;',
  );

const noteIds = (shell: ShellSession) => shell.execute<string[]>('return window.__zekuTest.noteIds();');

async function createNote(shell: ShellSession, title: string): Promise<void> {
  await shell.executeAsync('const [title, done] = arguments; window.__zekuTest.createNote(title, "text").then(done, (e) => done(String(e)));', [title]);
}

/** "Restore from backup" with `text` as the chosen file, then the question answered with "Restore". */
async function restoreFrom(shell: ShellSession, text: string): Promise<void> {
  await shell.execute(
    `const [text] = arguments;
     const click = HTMLInputElement.prototype.click;
     HTMLInputElement.prototype.click = function () {
       if (this.type !== 'file') return click.call(this);
       const chosen = new DataTransfer();
       chosen.items.add(new File([text], 'chosen.zeku'));
       this.files = chosen.files;
       this.dispatchEvent(new Event('change'));
     };
     window.__beforeRestore = true;`,
    [text],
  );
  await shell.click('[data-testid="restore-backup"]');
  await shell.click('.ask-dialog button.primary.danger');
}

test('"Save backup" and the copy before a restore go into the downloads folder, the restore only after the copy is written', { timeout: 180_000 }, async () => {
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    await createNote(shell, 'Saved in the backup');
    const saved = await noteIds(shell);
    await openData(shell);
    await shell.click('[data-testid="save-backup"]');
    const line = await waitFor(async () => {
      const shown = await status(shell);
      return shown?.text.startsWith('Saved ') ? shown : null;
    }, 30_000);
    const manual = listed();
    expect(manual).toHaveLength(1);
    expect(manual[0]).toMatch(/^zeku-backup-manual-[\d-]+\.zeku$/);
    expect(line).toEqual({ text: `Saved ${manual[0]} to Downloads`, role: 'status' });
    // The file is one the shell can show in its folder.
    expect(await shell.execute<boolean>('return !!document.querySelector(\'[data-testid="show-saved-backup"]\');')).toBe(true);
    writeFileSync(join(downloads(), 'notes.txt'), 'a person made this');
    const reveal = (name: string) => shell.command('opener.reveal_item_in_dir', { path: join(downloads(), name) });
    // The backup passes the shell's check and goes to the opener (this test home has no file
    // manager, so that is where it stops); another file in the folder is refused before.
    expect(await reveal(manual[0]!)).toEqual({ ok: false, error: 'No application is registered as handling this file' });
    expect(await reveal('notes.txt')).toEqual({ ok: false, error: `path is outside the allowed folders: ${join(downloads(), 'notes.txt')}` });
    rmSync(join(downloads(), 'notes.txt'));
    const backup = readFileSync(join(downloads(), manual[0]!), 'utf8');

    await createNote(shell, 'Written after the backup');
    const current = await noteIds(shell);
    await restoreFrom(shell, backup);
    // The copy of the current state is in the downloads folder, whole, and the page restarted.
    const copy = await waitFor(async () => listed().find((name) => name.startsWith('zeku-backup-before-restore-')) ?? null, 30_000);
    expect(copy).toMatch(/^zeku-backup-before-restore-[\d-]+\.zeku$/);
    expect(JSON.parse(readFileSync(join(downloads(), copy), 'utf8'))).toMatchObject({ format: 'zeku-backup' });
    await waitFor(() => shell.execute<boolean>('return window.__beforeRestore !== true && !!document.querySelector(\'[data-testid="workspace"]\');').catch(() => false), 60_000);
    const restored = await waitFor(async () => {
      const ids = await noteIds(shell).catch(() => []);
      return ids.length === saved.length ? ids : null;
    }, 30_000);
    expect(restored.filter((id) => current.includes(id))).toEqual([]);
    expect(listed()).toEqual([copy, manual[0]].sort());
  });
});

test('a downloads folder the shell cannot write into stops the restore with the reason, and nothing is replaced', { timeout: 180_000 }, async () => {
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    await openData(shell);
    await shell.click('[data-testid="save-backup"]');
    await waitFor(async () => ((await status(shell))?.text.startsWith('Saved ') ? true : null), 30_000);
    const backup = readFileSync(join(downloads(), listed().at(-1)!), 'utf8');
    // The folder is taken by a file: the shell cannot open it as a folder, even when run as root,
    // which a read-only folder would not stop.
    rmSync(downloads(), { recursive: true });
    writeFileSync(downloads(), 'not a folder');
    try {
      const before = await noteIds(shell);
      await restoreFrom(shell, backup);
      const refused = await waitFor(async () => {
        const shown = await status(shell);
        return shown?.role === 'alert' ? shown : null;
      }, 30_000);
      expect(refused.text).toBe(`The copy of the current state could not be saved, so nothing was restored: ${downloads()}: Not a directory`);
      // No restart, and none at the next start: nothing was requested.
      expect(await shell.execute<boolean>('return window.__beforeRestore === true;')).toBe(true);
      await shell.execute('location.reload();');
      await shell.find('[data-testid="workspace"]');
      // The notes come in after the workspace shows; a restore would have given them all new ids.
      const same = (ids: string[]) => JSON.stringify([...ids].sort()) === JSON.stringify([...before].sort());
      await waitFor(async () => same(await noteIds(shell)), 15_000);
      expect(readFileSync(downloads(), 'utf8')).toBe('not a folder');
    } finally {
      rmSync(downloads(), { force: true });
      mkdirSync(downloads());
    }
  });
});
