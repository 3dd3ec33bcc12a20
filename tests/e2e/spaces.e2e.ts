// Spaces, the local vault and the locks in Chromium, driven as a person would on persistent
// profiles: the first run, restarts and unlocks, a second space, the PIN and the idle lock, the
// vault lock-out case, a kill during and right after locking, a refused key file, and a scan of the
// profile for anything secret in the clear.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { filesContaining } from './support/crash';
import { beginFirstRun, databases, door, finishFirstRun, killBrowser, lockWithPassword as lockSpace, openSpaceSettings, restarting, startBrowser, unlockWith, type Started } from './support/spaces';
import { useTestApp } from './support/testBuild';
import { newNote, rowTitles, PLAIN_INSTALLATION_SCRIPT } from './support/workspace';

const app = useTestApp();
const PASSWORD = 'correct horse battery';
const NEW_PASSWORD = 'another long password';
const SPACE_PASSWORD = 'space password long';
const plainInstallation = PLAIN_INSTALLATION_SCRIPT;

async function restart(started: Started, profile: string, prepare?: string): Promise<Started> {
  await started.context.close();
  return startBrowser(app.url, profile, prepare);
}

/** A profile through the whole first run, with one note written in its space. */
async function setUpVault(profile: string, note: string): Promise<{ started: Started; code: string }> {
  const started = await startBrowser(app.url, profile);
  expect(await door(started.page)).toBe('first-run');
  const code = await beginFirstRun(started.page, 'Diary', PASSWORD);
  await finishFirstRun(started.page, code);
  await newNote(started.page, note);
  return { started, code };
}

/** Sets SPACE_PASSWORD on the open, empty space (see lockWithPassword in the support). */
function lockWithPassword(page: Page, settle: boolean): Promise<void> {
  return lockSpace(page, SPACE_PASSWORD, settle);
}

async function switchTo(page: Page, name: string): Promise<void> {
  await page.getByTestId('space-switcher').getByRole('button').first().click();
  await page.getByRole('option', { name }).click();
}

test('first run, restart, unlock, a wrong password refused, and a reset with the recovery code', async () => {
  const profile = app.newProfile('zeku-first-run-');
  let { started, code } = await setUpVault(profile, '# Rose garden\nprune in March');
  expect(code.split(' ')).toHaveLength(12);
  expect(await started.page.getByTestId('space-switcher').textContent()).toContain('Diary');

  started = await restart(started, profile);
  expect(await door(started.page)).toBe('vault-unlock');
  await unlockWith(started.page, 'not the password at all');
  expect(await started.page.getByRole('alert').textContent()).toBe('Incorrect password');
  await unlockWith(started.page, PASSWORD);
  await started.page.getByTestId('workspace').waitFor();
  await expect.poll(() => rowTitles(started.page)).toEqual(['Rose garden']);

  // The recovery code sets a new password in the settings.
  await openSpaceSettings(started.page);
  await started.page.getByRole('button', { name: 'Reset password with recovery code' }).click();
  const form = started.page.getByTestId('vault-password-reset');
  await form.getByLabel('Recovery code').fill(code.replace(/ /g, '-'));
  await form.getByLabel('New password').fill(NEW_PASSWORD);
  await form.getByLabel('Repeat password').fill(NEW_PASSWORD);
  await form.getByRole('button', { name: 'Save' }).click();
  await started.page.getByText('Local vault password changed.').waitFor({ timeout: 30_000 });

  started = await restart(started, profile);
  expect(await door(started.page)).toBe('vault-unlock');
  await unlockWith(started.page, PASSWORD);
  expect(await started.page.getByRole('alert').textContent()).toBe('Incorrect password');
  await unlockWith(started.page, NEW_PASSWORD);
  await expect.poll(() => rowTitles(started.page)).toEqual(['Rose garden']);
  expect(started.errors).toEqual([]);

  // A scan of the profile finds no password, no recovery code and no note text in the clear.
  await started.context.close();
  for (const secret of [PASSWORD, NEW_PASSWORD, code, 'prune in March', 'Rose garden']) expect([secret, filesContaining(profile, secret).map((path) => path.slice(profile.length))]).toEqual([secret, []]);
});

test('closing the first run before the end writes nothing', async () => {
  const profile = app.newProfile('zeku-first-run-closed-');
  let started = await startBrowser(app.url, profile);
  await beginFirstRun(started.page, 'Diary', PASSWORD);
  started = await restart(started, profile);
  expect(await door(started.page)).toBe('first-run');
  const stored = await started.page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('zeku:') && key !== 'zeku:language'));
  expect(stored).toEqual([]);
  expect(await databases(started.page)).toEqual([]);
  await started.context.close();
});

test('a second space is created, switched to and back, shows only its own notes, and is deleted with every database it had', async () => {
  const profile = app.newProfile('zeku-two-spaces-');
  let { started } = await setUpVault(profile, '# Home note\nkitchen');
  const { page } = started;
  await page.getByTestId('space-switcher').getByRole('button').first().click();
  await page.getByRole('button', { name: 'Add space' }).click();
  await page.getByRole('dialog', { name: 'New encrypted space' }).getByLabel('Name').fill('Work');
  await restarting(page, () => page.getByRole('button', { name: 'Create', exact: true }).click());
  // The switch restarts the interface; keys live in memory only, so the vault asks again.
  expect(await door(page)).toBe('vault-unlock');
  expect(await page.getByRole('heading').textContent()).toBe('Work');
  await unlockWith(page, PASSWORD);
  await page.getByTestId('workspace').waitFor();
  expect(await rowTitles(page)).toEqual([]);
  await newNote(page, '# Work note\noffice');

  await switchTo(page, 'Diary');
  await unlockWith(page, PASSWORD);
  await expect.poll(() => rowTitles(page)).toEqual(['Home note']);
  const workId = await page.evaluate(() => (JSON.parse(localStorage.getItem('zeku:spaces')!) as { id: string; name: string }[]).find((space) => space.name === 'Work')!.id);
  const before = await databases(page);
  expect(before.filter((name) => name.startsWith(`zeku:${workId}`)).length).toBeGreaterThanOrEqual(3);

  await openSpaceSettings(page);
  await page.getByRole('button', { name: 'Delete “Work”' }).click();
  const confirm = page.getByRole('dialog', { name: 'Delete “Work”?' });
  await confirm.getByRole('textbox').fill('Work ');
  await confirm.getByRole('button', { name: 'Delete permanently' }).click();
  await expect.poll(() => page.getByTestId('spaces-block').locator('.space-row').count()).toBe(1);
  const after = await databases(page);
  expect(after).toEqual(before.filter((name) => !name.startsWith(`zeku:${workId}`)));
  expect(after).toEqual(expect.arrayContaining(['zeku:default', 'zeku:search']));
  expect(started.errors).toEqual([]);
  await started.context.close();
});

test('a PIN locks after the chosen idle time, never shows the workspace uncovered, and opens only with the right PIN', async () => {
  const profile = app.newProfile('zeku-pin-');
  const started = await startBrowser(app.url, profile, plainInstallation);
  const { page } = started;
  await page.clock.install();
  await page.reload();
  await page.getByTestId('workspace').waitFor();
  await newNote(page, '# Private plan\nsurprise party');
  await openSpaceSettings(page);
  const pinBlock = page.getByTestId('app-pin-block');
  await pinBlock.getByLabel('PIN').pressSequentially('12a34');
  expect(await pinBlock.getByLabel('PIN').inputValue()).toBe('1234');
  await pinBlock.getByRole('button', { name: 'Enable' }).click();
  await pinBlock.getByText('PIN set').waitFor();
  await pinBlock.getByRole('radio', { name: '1 min' }).click();
  await page.keyboard.press('Escape');

  await page.clock.runFor(59_000);
  expect(await page.getByTestId('pin-lock').count()).toBe(0);
  await page.clock.runFor(2_000);
  await page.getByTestId('pin-lock').waitFor();
  // Covered: the workspace underneath takes no input and is hidden from assistive technology.
  expect(await page.locator('.workspace-holder').getAttribute('inert')).not.toBeNull();
  const cover = await page.getByTestId('pin-lock').boundingBox();
  expect(cover).toMatchObject({ x: 0, y: 0, width: 1280, height: 820 });

  const field = page.getByTestId('pin-lock').getByLabel('PIN');
  await field.pressSequentially('4321');
  await page.getByText('Incorrect PIN').waitFor();
  expect(await field.inputValue()).toBe('');
  expect(await page.getByTestId('pin-lock').count()).toBe(1);
  await field.pressSequentially('1234');
  await expect.poll(() => page.getByTestId('pin-lock').count()).toBe(0);
  await expect.poll(() => rowTitles(page)).toEqual(['Private plan']);

  // The count starts again after the unlock.
  await page.clock.runFor(61_000);
  await page.getByTestId('pin-lock').waitFor();
  expect(started.errors).toEqual([]);
  await started.context.close();
});

test('a vault installation whose active space has its own password asks for that password, and the space opens', async () => {
  const profile = app.newProfile('zeku-lockout-');
  let { started } = await setUpVault(profile, '# Vault note\nin the vault space');
  // Prepared profile: a second space, plain, becomes active and is locked with its own password.
  const second = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
  await started.page.evaluate((id) => {
    const spaces = JSON.parse(localStorage.getItem('zeku:spaces')!) as unknown[];
    localStorage.setItem('zeku:spaces', JSON.stringify([...spaces, { id, name: 'Own password', added: '2026-01-01T00:00:00.000Z' }]));
    localStorage.setItem('zeku:activeSpace', id);
  }, second);
  started = await restart(started, profile);
  // A plain space in a vault installation opens without any password.
  expect(await door(started.page)).toBe('workspace');
  await lockWithPassword(started.page, true);
  expect(await door(started.page)).toBe('space-unlock');

  started = await restart(started, profile);
  expect(await door(started.page)).toBe('space-unlock');
  expect(await started.page.getByRole('heading').textContent()).toBe('Own password');
  await unlockWith(started.page, SPACE_PASSWORD);
  await started.page.getByTestId('workspace').waitFor();
  expect(started.errors).toEqual([]);
  await started.context.close();
});

test('a kill during locking leaves a space that opens, and a kill right after it still finds the envelope', { timeout: 240_000 }, async () => {
  for (const delay of [0, 30, 120]) {
    const profile = app.newProfile('zeku-lock-kill-');
    let started = await startBrowser(app.url, profile, plainInstallation);
    await started.page.getByTestId('workspace').waitFor();
    await lockWithPassword(started.page, false);
    await new Promise((resolve) => setTimeout(resolve, delay));
    await killBrowser(started, profile);

    started = await startBrowser(app.url, profile, plainInstallation);
    const shown = await door(started.page);
    expect([delay, shown]).toEqual([delay, expect.stringMatching(/^(workspace|space-unlock)$/)]);
    if (shown === 'space-unlock') {
      await unlockWith(started.page, SPACE_PASSWORD);
      await started.page.getByTestId('workspace').waitFor();
    }
    await started.context.close();
  }

  // Right after sealing: the start that follows the lock shows the unlock screen, and the browser
  // dies at once, before local storage reached the disk.
  const profile = app.newProfile('zeku-sealed-kill-');
  let started = await startBrowser(app.url, profile, plainInstallation);
  await started.page.getByTestId('workspace').waitFor();
  await lockWithPassword(started.page, true);
  await started.page.getByTestId('space-unlock').waitFor();
  await unlockWith(started.page, SPACE_PASSWORD);
  await newNote(started.page, '# After sealing\nwritten encrypted');
  await killBrowser(started, profile);
  started = await startBrowser(app.url, profile, plainInstallation);
  expect(await door(started.page)).toBe('space-unlock');
  await unlockWith(started.page, SPACE_PASSWORD);
  await started.page.getByTestId('workspace').waitFor();
  await started.context.close();
});

test('a key file whose space id is "note" is refused before anything is written', async () => {
  const profile = app.newProfile('zeku-key-file-');
  const started = await startBrowser(app.url, profile, plainInstallation);
  const { page } = started;
  await page.getByTestId('workspace').waitFor();
  await openSpaceSettings(page);
  const keyDoor = { salt: 'AAAAAAAAAAAAAAAAAAAAAA==', iterations: 600000, iv: 'AAAAAAAAAAAAAAAA', wrapped: 'A'.repeat(64) };
  const file = { format: 'zeku-space-key', v: 1, spaceId: 'note', spaceName: 'Hostile', envelope: { v: 1, password: keyDoor, recovery: keyDoor, nameSalt: 'AAAAAAAAAAAAAAAAAAAAAA==' } };
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Connect with a key' }).click();
  await (await chooser).setFiles({ name: 'hostile.zekukey', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(file)) });
  await page.getByText('This is not a Zeku key file').waitFor();
  expect(await page.evaluate(() => [localStorage.getItem('zeku:spaceKeys'), JSON.parse(localStorage.getItem('zeku:spaces')!).length])).toEqual([null, 1]);
  // The same file with a proper identifier is accepted: the refusal was the identifier's.
  const accepted = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Connect with a key' }).click();
  const good = { ...file, spaceId: '01HZY3K8J2Q4V5W6X7Y8Z9A0BC' };
  await restarting(page, async () => (await accepted).setFiles({ name: 'good.zekukey', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(good)) }));
  expect(await door(page)).toBe('space-unlock');
  expect(await page.getByRole('heading').textContent()).toBe('Hostile');
  await started.context.close();
});

test('deleting the open space while another connection holds its database turns the window read-only with the reason', async () => {
  const work = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
  const prepare = `if (localStorage.getItem('zeku:spaces') === null) {
    localStorage.setItem('zeku:spaces', JSON.stringify([{ id: 'default', name: 'Home', added: '2026-01-01T00:00:00.000Z' }, { id: '${work}', name: 'Work', added: '2026-01-01T00:00:00.000Z' }]));
    localStorage.setItem('zeku:activeSpace', '${work}');
  }`;
  const started = await startBrowser(app.url, app.newProfile('zeku-delete-blocked-'), prepare);
  const { page } = started;
  await page.getByTestId('workspace').waitFor();
  await newNote(page, '# Work note\noffice');
  // A connection that never gives way, as another window of the program would hold it.
  await page.evaluate(
    (name) =>
      new Promise<void>((resolve) => {
        const request = indexedDB.open(name);
        request.onsuccess = () => {
          (window as unknown as { held: IDBDatabase }).held = request.result;
          resolve();
        };
      }),
    `zeku:${work}`,
  );
  await openSpaceSettings(page);
  await page.getByRole('button', { name: 'Delete “Work”' }).click();
  const confirm = page.getByRole('dialog', { name: 'Delete “Work”?' });
  await confirm.getByRole('textbox').fill('Work');
  await confirm.getByRole('button', { name: 'Delete permanently' }).click();
  const overlay = page.getByTestId('storage-failure');
  await overlay.waitFor();
  expect(await overlay.textContent()).toContain('The space was not deleted: Close other Zeku tabs');
  expect(await overlay.textContent()).toContain('Read only');
  // Nothing beneath takes a key any more, and the restart is offered.
  expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Restart Zeku');
  expect(started.errors).toEqual([]);
  await started.context.close();
});
