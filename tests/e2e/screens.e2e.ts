// The lock, unlock and first-run screens and the settings' security blocks in Chromium, driven as a
// person would: a damaged stored PIN, the key file's warning, unknown recovery words at first run, a
// new password after opening with the recovery code, the file kinds the choosers offer, and where
// the focus goes when a menu or dialog closes.
import { expect, test } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { beginFirstRun, door, finishFirstRun, lockWithPassword, openSpaceSettings, retyped, startBrowser, unlockWith, type Started } from './support/spaces';
import { useTestApp } from './support/testBuild';
import { PLAIN_INSTALLATION_SCRIPT } from './support/workspace';

const app = useTestApp();
const PASSWORD = 'correct horse battery';
const NEW_PASSWORD = 'another long password';
const UNREADABLE_PIN_NOTICE =
  'The app PIN stored on this device could not be read, so the screen lock is off. The space password still protects your data. To lock the screen again, set a new PIN in Settings, under Space.';
const KEY_FILE_ADVICE =
  'Keep this file as carefully as a key. It cannot open the space without your password, but someone with the file can try to guess your password offline.';

async function restart(started: Started, profile: string, prepare?: string): Promise<Started> {
  await started.context.close();
  return startBrowser(app.url, profile, prepare);
}

function hasFocus(locator: Locator): Promise<boolean> {
  return locator.evaluate((element) => element === document.activeElement);
}

/** The file kinds a chooser opened by `open` offers; the chooser is then closed with nothing chosen. */
async function chooserAccepts(page: Page, open: () => Promise<void>): Promise<string[]> {
  const chooser = page.waitForEvent('filechooser');
  await open();
  const shown = await chooser;
  const accept = (await shown.element().getAttribute('accept')) ?? '';
  await shown.setFiles([]);
  return accept.split(',');
}

test('a stored PIN that cannot be read locks nothing, is reported once, and a new PIN can be set', async () => {
  const profile = app.newProfile('zeku-bad-pin-');
  let started = await startBrowser(app.url, profile, PLAIN_INSTALLATION_SCRIPT);
  const { page } = started;
  await page.getByTestId('workspace').waitFor();
  await page.evaluate(() => localStorage.setItem('zeku:appPin', '{"salt":"00112233'));
  await page.clock.install();
  await page.reload();
  await page.getByTestId('workspace').waitFor();

  const notice = page.getByRole('dialog', { name: 'App PIN' });
  expect(await notice.getByTestId('unreadable-pin-notice').textContent()).toBe(UNREADABLE_PIN_NOTICE);
  await notice.getByRole('button', { name: 'Close' }).click();
  // Idle far beyond every time-out: no lock comes.
  await page.clock.runFor(31 * 60_000);
  expect(await page.getByTestId('pin-lock').count()).toBe(0);

  await openSpaceSettings(page);
  const pinBlock = page.getByTestId('app-pin-block');
  expect(await pinBlock.getByRole('button', { name: 'Enable' }).count()).toBe(1);
  // The restore chooser offers backup files only.
  await page.getByRole('button', { name: 'Data', exact: true }).click();
  expect(await chooserAccepts(page, () => page.getByTestId('restore-backup').click())).not.toContain('.zekux');
  expect(started.errors).toEqual([]);

  started = await restart(started, profile, PLAIN_INSTALLATION_SCRIPT);
  await started.page.getByTestId('workspace').waitFor();
  await started.page.waitForTimeout(500);
  expect(await started.page.getByTestId('unreadable-pin-notice').count()).toBe(0);
  await started.context.close();
});

test('the key file is written only after its warning was shown and accepted', async () => {
  const profile = app.newProfile('zeku-key-export-');
  const started = await startBrowser(app.url, profile, PLAIN_INSTALLATION_SCRIPT);
  const { page } = started;
  await page.getByTestId('workspace').waitFor();
  await lockWithPassword(page, PASSWORD, true);
  expect(await door(page)).toBe('space-unlock');
  await unlockWith(page, PASSWORD);
  await page.getByTestId('workspace').waitFor();

  const downloads: string[] = [];
  page.on('download', (download) => downloads.push(download.suggestedFilename()));
  await openSpaceSettings(page);
  const exportButton = page.getByRole('button', { name: 'Key for another device' });
  await exportButton.click();
  const warning = page.getByRole('dialog', { name: 'Key for another device' });
  await warning.getByText(KEY_FILE_ADVICE).waitFor();
  await warning.getByRole('button', { name: 'Cancel' }).click();
  await expect.poll(() => warning.count()).toBe(0);
  expect(await hasFocus(exportButton)).toBe(true);
  await page.waitForTimeout(300);
  expect(downloads).toEqual([]);

  await exportButton.click();
  const saved = page.waitForEvent('download');
  await warning.getByRole('button', { name: 'Save' }).click();
  expect((await saved).suggestedFilename()).toBe('zeku-key-1.zekukey');
  await page.getByText('File saved. Move it to the other device and connect it there under Spaces.').waitFor();
  expect(downloads).toEqual(['zeku-key-1.zekukey']);
  expect(started.errors).toEqual([]);
  await started.context.close();
});

test('the first run names unknown recovery words; opening with the code offers a new password', { timeout: 120_000 }, async () => {
  const profile = app.newProfile('zeku-recovery-');
  let started = await startBrowser(app.url, profile);
  expect(await door(started.page)).toBe('first-run');
  expect(await chooserAccepts(started.page, () => started.page.getByRole('button', { name: 'Connect an existing vault' }).click())).toEqual([
    '.zekuvault',
    'application/json',
    '.json',
  ]);
  const code = await beginFirstRun(started.page, 'Diary', PASSWORD);
  const words = code.split(' ');
  const misspelt = [...words.slice(0, 3), 'zqxv', ...words.slice(4)].join(' ');
  await started.page.getByLabel('Repeat the recovery code').fill(misspelt);
  await started.page.getByRole('button', { name: 'Finish setup' }).click();
  expect(await started.page.getByRole('alert').textContent()).toBe('No such word: zqxv');
  await finishFirstRun(started.page, code);

  started = await restart(started, profile);
  const { page } = started;
  expect(await door(page)).toBe('vault-unlock');
  const screen = page.getByTestId('vault-unlock');
  expect(await screen.locator('.hint').textContent()).toBe('The vault is encrypted on this device.');
  await screen.getByRole('button', { name: 'Reset password' }).click();
  await screen.getByLabel('Recovery code').fill(retyped(code));
  await screen.getByRole('button', { name: 'Open', exact: true }).click();
  const offer = page.getByTestId('vault-new-password');
  await offer.getByRole('heading', { name: 'Set a new password' }).waitFor({ timeout: 30_000 });
  expect(await offer.getByLabel('New password').evaluate((element) => element === document.activeElement)).toBe(true);
  await offer.getByLabel('New password').fill(NEW_PASSWORD);
  await offer.getByLabel('Repeat password').fill(`${NEW_PASSWORD}!`);
  await offer.getByRole('button', { name: 'Save' }).click();
  expect(await offer.getByRole('alert').textContent()).toBe('Passwords do not match');
  await offer.getByLabel('Repeat password').fill(NEW_PASSWORD);
  await offer.getByRole('button', { name: 'Save' }).click();
  await page.getByTestId('workspace').waitFor({ timeout: 30_000 });

  started = await restart(started, profile);
  expect(await door(started.page)).toBe('vault-unlock');
  await unlockWith(started.page, PASSWORD);
  expect(await started.page.getByRole('alert').textContent()).toBe('Incorrect password');
  await unlockWith(started.page, NEW_PASSWORD);
  await started.page.getByTestId('workspace').waitFor();
  expect(started.errors).toEqual([]);
  await started.context.close();
});

test('the focus goes back to the control that opened a menu or dialog, and "Remove PIN" gives it to the PIN field', async () => {
  const profile = app.newProfile('zeku-focus-');
  const started = await startBrowser(app.url, profile, PLAIN_INSTALLATION_SCRIPT);
  const { page } = started;
  await page.getByTestId('workspace').waitFor();
  const settingsButton = page.getByRole('button', { name: 'Open settings', exact: true }).first();
  const settings = page.getByRole('dialog', { name: 'Settings' });

  const cases: { name: string; opener: () => Locator; open: () => Promise<void>; close: () => Promise<void> }[] = [
    {
      name: 'a menu closed with Escape',
      opener: () => page.getByRole('button', { name: 'Note order' }),
      open: () => page.getByRole('button', { name: 'Note order' }).press('Enter'),
      close: () => page.keyboard.press('Escape'),
    },
    {
      name: 'a menu closed by choosing an item',
      opener: () => page.getByRole('button', { name: 'Note order' }),
      open: () => page.getByRole('button', { name: 'Note order' }).press('Enter'),
      close: () => page.getByRole('menuitemradio', { name: 'Alphabetical' }).press('Enter'),
    },
    {
      name: 'a dialog opened from an item of a list',
      opener: () => page.getByTestId('space-switcher').getByRole('button').first(),
      open: async () => {
        await page.getByTestId('space-switcher').getByRole('button').first().press('Enter');
        await page.getByRole('button', { name: 'Add space' }).press('Enter');
        await page.getByRole('dialog', { name: 'New encrypted space' }).waitFor();
      },
      close: () => page.keyboard.press('Escape'),
    },
    {
      name: 'the settings dialog',
      opener: () => settingsButton,
      open: () => settingsButton.press('Enter'),
      close: () => settings.getByRole('button', { name: 'Close settings' }).click(),
    },
    {
      name: 'a drop-down inside the settings',
      opener: () => settings.getByRole('button', { name: 'Interface language' }),
      open: async () => {
        await settingsButton.press('Enter');
        await settings.getByRole('button', { name: 'Interface', exact: true }).click();
        await settings.getByRole('button', { name: 'Interface language' }).press('Enter');
        await page.getByRole('menu', { name: 'Interface language' }).waitFor();
      },
      close: () => page.keyboard.press('Escape'),
    },
  ];
  const landed: [string, boolean][] = [];
  for (const entry of cases) {
    await entry.open();
    await entry.close();
    await page.waitForTimeout(100);
    landed.push([entry.name, await hasFocus(entry.opener())]);
    if ((await settings.count()) > 0) await page.keyboard.press('Escape');
  }
  expect(landed).toEqual(cases.map((entry) => [entry.name, true]));

  await openSpaceSettings(page);
  const pinBlock = page.getByTestId('app-pin-block');
  await pinBlock.getByLabel('PIN').pressSequentially('1357');
  await pinBlock.getByRole('button', { name: 'Enable' }).click();
  await pinBlock.getByText('PIN set').waitFor();
  const removePin = pinBlock.getByRole('button', { name: 'Remove PIN' });
  await removePin.click();
  expect(await hasFocus(pinBlock.getByLabel('PIN'))).toBe(true);
  await pinBlock.getByRole('button', { name: 'Cancel' }).click();
  expect(await hasFocus(removePin)).toBe(true);
  await removePin.press('Enter');
  await page.keyboard.type('1357');
  await page.keyboard.press('Enter');
  await pinBlock.getByText('PIN removed').waitFor();
  expect(started.errors).toEqual([]);
  await started.context.close();
});
