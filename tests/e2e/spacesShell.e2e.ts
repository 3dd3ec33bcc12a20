// The local first run, a restart of the program and an unlock in the real shell, and a kill of the
// shell right after a space was sealed: the start that follows still finds the envelope. The
// vault package and the key file are saved as downloads into the downloads folder.
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { killProcessTree } from './support/crash';
import { shellHarnessForFile, waitFor, type ShellSession } from './support/shell';

const shells = shellHarnessForFile();
const PASSWORD = 'correct horse battery';

const text = (shell: ShellSession, selector: string) =>
  shell.execute<string | null>('return document.querySelector(arguments[0])?.textContent ?? null;', [selector]);

/** The files the shell saved into the home's downloads folder, by name. */
function downloads(): Record<string, string> {
  const folder = join(shells.harness.dataHome, '..', 'Downloads');
  if (!existsSync(folder)) return {};
  return Object.fromEntries(readdirSync(folder).map((name) => [name, readFileSync(join(folder, name), 'utf8')]));
}

async function clickButton(shell: ShellSession, block: string, label: string): Promise<void> {
  await shell.execute(
    `[...document.querySelectorAll('[data-testid="${block}"] button')].find((b) => b.textContent === arguments[0]).click();`,
    [label],
  );
}

async function unlock(shell: ShellSession, screen: string, secret: string): Promise<void> {
  await shell.find(`[data-testid="${screen}"] input[type="password"]`);
  await shell.execute(`document.querySelector('[data-testid="${screen}"] input[type="password"]').select();`);
  await shell.type(`[data-testid="${screen}"] input[type="password"]`, secret);
  await shell.click(`[data-testid="${screen}"] button.primary`);
}

test('the first run, a restart of the program and an unlock', { timeout: 180_000 }, async () => {
  let code = '';
  await shells.harness.withSession(async (shell) => {
    await shell.find('[data-testid="first-run"]', 20_000);
    await shell.type('[data-testid="first-run"] label:nth-of-type(2) input', PASSWORD);
    await shell.type('[data-testid="first-run"] label:nth-of-type(3) input', PASSWORD);
    await shell.click('[data-testid="first-run"] button.primary');
    code = await waitFor(() => text(shell, '[data-testid="recovery-words"]'), 30_000);
    expect(code.split(' ')).toHaveLength(12);
    await shell.type('[data-testid="first-run-recovery"] textarea', code.toUpperCase().split(' ').join('-'));
    await shell.click('[data-testid="first-run-recovery"] button.primary');
    await shell.find('[data-testid="workspace"]', 30_000);
  });
  await shells.harness.withSession(async (shell) => {
    await shell.find('[data-testid="vault-unlock"]', 20_000);
    await unlock(shell, 'vault-unlock', 'not the password at all');
    expect(await waitFor(() => text(shell, '[data-testid="vault-unlock"] [role="alert"]'))).toBe('Incorrect password');
    await unlock(shell, 'vault-unlock', PASSWORD);
    await shell.find('[data-testid="workspace"]', 30_000);
    expect(await text(shell, '.space-switcher-name')).toBe('Space');
    // Saved twice: the second copy gets its own name instead of replacing the first.
    await shell.click('button[aria-label="Open settings"]');
    await shell.find('[data-testid="spaces-block"]');
    await clickButton(shell, 'spaces-block', 'Export vault for another device');
    await waitFor(async () => downloads()['zeku-vault.zekuvault'] || null, 20_000);
    await clickButton(shell, 'spaces-block', 'Export vault for another device');
    await waitFor(async () => downloads()['zeku-vault (1).zekuvault'] || null, 20_000);
    const saved = downloads();
    expect(Object.keys(saved).sort()).toEqual(['zeku-vault (1).zekuvault', 'zeku-vault.zekuvault']);
    expect(JSON.parse(saved['zeku-vault.zekuvault'] as string)).toMatchObject({ format: expect.any(String) });
    expect(saved['zeku-vault.zekuvault']).not.toContain(PASSWORD);
  });
});

test('a kill right after sealing a space leaves its envelope, and the space opens with its password', { timeout: 180_000 }, async () => {
  // A fresh data folder (no shell runs now), set up with a plain first space.
  rmSync(shells.harness.shellDataDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  const shell = await shells.harness.launch();
  try {
    await shell.openWorkspace();
    await shell.click('button[aria-label="Open settings"]');
    await shell.find('[data-testid="space-password-block"]');
    await shell.execute(`[...document.querySelectorAll('[data-testid="space-password-block"] button')].find((b) => b.textContent === 'Set password').click();`);
    await shell.type('[data-testid="space-password-block"] input[aria-label="Password"]', 'space password long');
    await shell.type('[data-testid="space-password-block"] input[aria-label="Repeat password"]', 'space password long');
    await shell.click('[data-testid="space-password-block"] button.primary');
    await shell.find('[data-testid="lock-phrase"] button.primary', 30_000);
    await shell.click('[data-testid="lock-phrase"] button.primary');
    await shell.find('[data-testid="space-unlock"]', 30_000);
  } finally {
    for (const pid of shells.harness.shellPids()) killProcessTree(pid);
    await shell.close();
  }
  await shells.harness.withSession(async (next) => {
    await next.find('[data-testid="space-unlock"]', 20_000);
    await unlock(next, 'space-unlock', 'space password long');
    await next.find('[data-testid="workspace"]', 30_000);
    await next.click('button[aria-label="Open settings"]');
    await next.find('[data-testid="space-password-block"]');
    await clickButton(next, 'space-password-block', 'Key for another device');
    // The file is written only once its warning is accepted.
    await next.find('[role="dialog"][aria-label="Key for another device"]');
    await next.execute(
      `[...document.querySelectorAll('[role="dialog"][aria-label="Key for another device"] button')].find((b) => b.textContent === 'Save').click();`,
    );
    const key = await waitFor(async () => Object.entries(downloads()).find(([name, text]) => name.startsWith('zeku-key-') && text) ?? null, 20_000);
    expect(key[0]).toMatch(/^zeku-key-[\p{L}\p{N}-]+\.zekukey$/u);
    expect(key[1]).not.toContain('space password long');
  });
});
