// The workspace's global keys against every lock and start-up screen, in Chromium: on each screen
// every key is pressed in turn, and nothing behind the screen may react, neither at once nor once
// the screen is gone. Each screen is reached through the device state that makes the start-up
// choose it, written before the interface runs.
import { createHash } from 'node:crypto';
import { afterAll, beforeAll, expect, test } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, watchForErrors } from './support/browser';
import { useTestApp } from './support/testBuild';
import { newNote, PLAIN_INSTALLATION_SCRIPT, waitForTestHook } from './support/workspace';

const app = useTestApp();
let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

/** Every key the workspace listens for on the whole page, with the letter's case and Cmd too. */
const KEYS = ['Control+k', 'Control+Shift+K', 'Meta+k', 'Escape', 'Enter'] as const;

const PIN = '1234';
const PIN_SALT = '0011223344556677';
const B64_16 = 'AAAAAAAAAAAAAAAAAAAAAA==';
const KEY_DOOR = { salt: B64_16, iterations: 600000, iv: 'AAAAAAAAAAAAAAAA', wrapped: 'A'.repeat(64) };

/** Local storage written before the interface's first script, once per test. */
function seed(entries: Record<string, unknown>): string {
  const writes = Object.entries(entries)
    .map(([key, value]) => `localStorage.setItem(${JSON.stringify(key)}, ${JSON.stringify(typeof value === 'string' ? value : JSON.stringify(value))});`)
    .join(' ');
  return `if (!sessionStorage.getItem('seeded')) { sessionStorage.setItem('seeded', '1'); ${writes} }`;
}

const PLAIN_SPACE = { 'zeku:spaces': [{ id: 'default', name: '1', added: '2026-01-01T00:00:00.000Z' }] };

interface StartScreen {
  name: string;
  testId: string;
  storage: Record<string, unknown>;
}

const START_SCREENS: StartScreen[] = [
  { name: 'the first run', testId: 'first-run', storage: {} },
  {
    name: 'the vault unlock',
    testId: 'vault-unlock',
    storage: { ...PLAIN_SPACE, 'zeku:localVault': { v: 1, password: KEY_DOOR, recovery: KEY_DOOR, nameSalt: B64_16 }, 'zeku:spaceKeys': { default: { v: 2, vault: { iv: 'AAAAAAAAAAAAAAAA', wrapped: 'A'.repeat(64) }, nameSalt: B64_16 } } },
  },
  { name: 'the space password screen', testId: 'space-unlock', storage: { ...PLAIN_SPACE, 'zeku:spaceKeys': { default: { v: 1, password: KEY_DOOR, recovery: KEY_DOOR, nameSalt: B64_16 } } } },
  { name: 'the start-up error', testId: 'startup-error', storage: { ...PLAIN_SPACE, 'zeku:spaceKeys': { default: { v: 9 } } } },
  { name: 'the crash report', testId: 'crash-last-time', storage: { ...PLAIN_SPACE, 'zeku:last-crash': '2026-01-01T00:00:00.000Z\nTypeError: x is undefined' } },
];

async function openPage(prepare: string, clock?: Date): Promise<{ page: Page; errors: string[]; close(): Promise<void> }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 } });
  await context.addInitScript({ content: prepare });
  if (clock) await context.clock.install({ time: clock });
  const page = await context.newPage();
  const errors = watchForErrors(page);
  await page.goto(app.url);
  return { page, errors, close: () => context.close() };
}

const searchShown = (page: Page) => page.locator('.global-search').count();

test('no global key acts on a start-up screen', async () => {
  for (const screen of START_SCREENS) {
    const { page, close } = await openPage(seed(screen.storage));
    await page.getByTestId(screen.testId).waitFor();
    // Enter belongs to the screen's own buttons here; nothing of the workspace stands behind to take it.
    for (const key of KEYS.filter((k) => k !== 'Enter')) {
      await page.keyboard.press(key);
      expect([screen.name, key, await page.getByTestId(screen.testId).count(), await searchShown(page)]).toEqual([screen.name, key, 1, 0]);
    }
    await close();
  }
});

/** What stands open in the workspace while the lock comes, and how to see it is still there. */
interface Behind {
  name: string;
  open(page: Page): Promise<void>;
  stillOpen(page: Page): Promise<boolean>;
}

const BEHIND: Behind[] = [
  {
    name: 'focus mode',
    async open(page) {
      await newNote(page, '# Behind the lock\ntext');
      await page.getByTestId('focus-button').click();
      await page.locator('.workspace.focus').waitFor();
    },
    stillOpen: async (page) => (await page.locator('.workspace.focus').count()) === 1,
  },
  {
    name: 'the settings',
    async open(page) {
      await page.getByRole('button', { name: 'Open settings', exact: true }).first().click();
      await page.getByRole('dialog', { name: 'Settings' }).waitFor();
    },
    // By its class: under the lock the workspace is hidden from the accessibility tree.
    stillOpen: async (page) => (await page.locator('.settings-dialog').count()) === 1,
  },
  {
    // The reminder takes Enter from the whole window while it shows.
    name: 'the daily reminder',
    async open(page) {
      await page.getByRole('button', { name: 'Open settings', exact: true }).first().click();
      await page.getByRole('button', { name: 'Daily reminder', exact: true }).click();
      await page.getByTestId('reminder-field').fill('water the plants');
      await page.keyboard.press('Escape');
      // The reminder must be on disk before the reload, or the reload may cut its write off.
      await page.evaluate(() => (window as unknown as { __zekuTest: { rootDurable(): Promise<void> } }).__zekuTest.rootDurable());
      await page.reload();
      await page.getByTestId('daily-reminder-text').waitFor();
    },
    stillOpen: async (page) => (await page.getByTestId('daily-reminder-text').count()) === 1,
  },
];

test('no global key acts behind the PIN lock, neither while it shows nor after the unlock', async () => {
  const pinHash = createHash('sha256').update(`${PIN_SALT}:${PIN}`).digest('hex');
  const prepare = `${PLAIN_INSTALLATION_SCRIPT} ${seed({ 'zeku:appPin': { salt: PIN_SALT, hash: pinHash }, 'zeku:appLockIdle': '60000' })}`;
  for (const behind of BEHIND) {
    const { page, errors, close } = await openPage(prepare, new Date('2026-03-02T10:00:00Z'));
    await page.getByTestId('workspace').waitFor();
    await waitForTestHook(page);
    await behind.open(page);
    for (const key of KEYS) {
      await page.clock.runFor(61_000);
      const lock = page.getByTestId('pin-lock');
      await lock.waitFor();
      await page.keyboard.press(key);
      expect([behind.name, key, await lock.count(), await searchShown(page), await behind.stillOpen(page)]).toEqual([behind.name, key, 1, 0, true]);
      await lock.getByLabel('PIN').pressSequentially(PIN);
      await expect.poll(() => lock.count()).toBe(0);
      expect([behind.name, key, await searchShown(page), await behind.stillOpen(page)]).toEqual([behind.name, key, 0, true]);
    }
    expect(errors).toEqual([]);
    await close();
  }
});
