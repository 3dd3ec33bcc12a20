// The first run, the unlock screens and the space settings driven as a person would, in Chromium on
// a persistent profile. Closing the context and launching it again is a restart.
import { expect } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { launchPersistentChromium, watchForErrors } from './browser';
import { browserPid, killProcessTree } from './crash';

export interface Started {
  context: BrowserContext;
  page: Page;
  errors: string[];
}

export type Door = 'first-run' | 'vault-unlock' | 'space-unlock' | 'workspace' | 'startup-error';
const DOORS: Door[] = ['first-run', 'vault-unlock', 'space-unlock', 'workspace', 'startup-error'];

/** Starts the browser over the profile; `prepare` runs in every page before the interface does. */
export async function startBrowser(url: string, profile: string, prepare?: string): Promise<Started> {
  const context = await launchPersistentChromium(profile);
  if (prepare) await context.addInitScript({ content: prepare });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.setViewportSize({ width: 1280, height: 820 });
  const errors = watchForErrors(page);
  await page.goto(url);
  return { context, page, errors };
}

/** Which screen stands in front once the start-up has decided. */
export async function door(page: Page): Promise<Door> {
  await page.locator(DOORS.map((id) => `[data-testid="${id}"]`).join(', ')).first().waitFor({ timeout: 30_000 });
  for (const id of DOORS) if ((await page.getByTestId(id).count()) > 0) return id;
  throw new Error('no screen');
}

/** The local first run up to the recovery-code step; returns the code shown. */
export async function beginFirstRun(page: Page, name: string, password: string): Promise<string> {
  await page.getByTestId('first-run').waitFor();
  await page.getByLabel('Name').fill(name);
  await page.getByLabel('Local password').fill(password);
  await page.getByLabel('Repeat password').fill(password);
  await page.getByRole('button', { name: 'Start Zeku' }).click();
  const words = page.getByTestId('recovery-words');
  await words.waitFor({ timeout: 30_000 });
  return (await words.textContent())!.trim();
}

/** The code as a person might retype it: capitals, dashes between the words. */
export function retyped(code: string): string {
  return code.toUpperCase().split(' ').join(' – ');
}

export async function finishFirstRun(page: Page, code: string): Promise<void> {
  await page.getByLabel('Repeat the recovery code').fill(retyped(code));
  await page.getByRole('button', { name: 'Finish setup' }).click();
  await page.getByTestId('workspace').waitFor({ timeout: 30_000 });
}

/** Types into the vault or space unlock screen and opens it; resolves once the busy label is gone. */
export async function unlockWith(page: Page, secret: string): Promise<void> {
  const screen = page.locator('[data-testid="vault-unlock"], [data-testid="space-unlock"]');
  await screen.locator('input[type="password"]').first().fill(secret);
  await screen.getByRole('button', { name: 'Open', exact: true }).click();
  await expect.poll(() => screen.getByRole('button', { name: 'Opening…' }).count(), { timeout: 30_000 }).toBe(0);
}

export async function openSpaceSettings(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Open settings', exact: true }).first().click();
  await page.getByRole('button', { name: 'Space', exact: true }).click();
  await page.getByTestId('spaces-block').waitFor();
}

/**
 * Sets a password on the open, empty space through the settings and confirms the phrase; with
 * `settle`, waits until the restart that follows, else returns as soon as the click was sent.
 */
export async function lockWithPassword(page: Page, password: string, settle: boolean): Promise<void> {
  await openSpaceSettings(page);
  await page.getByRole('button', { name: 'Set password' }).click();
  await page.getByLabel('Password', { exact: true }).fill(password);
  await page.getByLabel('Repeat password').fill(password);
  await page.getByRole('button', { name: 'Lock', exact: true }).click();
  const confirm = page.getByRole('button', { name: 'Saved — restart' });
  await confirm.waitFor({ timeout: 30_000 });
  if (settle) await restarting(page, () => confirm.click());
  else await confirm.click({ noWaitAfter: true });
}

/** SIGKILL to the browser and all its processes, then waits for the context to notice. */
export async function killBrowser(started: Started, profile: string): Promise<void> {
  const closed = new Promise<void>((resolve) => started.context.once('close', () => resolve()));
  killProcessTree(browserPid(profile));
  await Promise.race([closed, new Promise((resolve) => setTimeout(resolve, 5_000))]);
}

/** Every database name of the page's origin. */
export function databases(page: Page): Promise<string[]> {
  return page.evaluate(async () => (await indexedDB.databases()).map((info) => info.name ?? '').sort());
}

/**
 * Runs an action that restarts the interface and waits for the new page: until then the old
 * screen is still up, and asking which screen stands in front would read the old one.
 */
export async function restarting(page: Page, action: () => Promise<unknown>): Promise<void> {
  const loaded = page.waitForEvent('load', { timeout: 60_000 });
  await action();
  await loaded;
}
