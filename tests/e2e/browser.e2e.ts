import { afterAll, beforeAll, expect, test } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchChromium, serveBuiltApp, watchForErrors, type ServedApp } from './support/browser';
import { PLAIN_INSTALLATION_SCRIPT } from './support/workspace';

let app: ServedApp;
let browser: Browser;

beforeAll(async () => {
  app = await serveBuiltApp();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await app?.close();
});

test('the interface runs in a plain browser, opens the workspace and finds no shell', async () => {
  const page = await browser.newPage();
  await page.addInitScript(PLAIN_INSTALLATION_SCRIPT);
  const errors = watchForErrors(page);
  const response = await page.goto(app.url);
  expect(response?.headers()['content-security-policy']).toContain("default-src 'self'");
  await page.locator('[data-testid="workspace"]').waitFor();
  const channel = await page.evaluate(() => ({
    marker: '__ZEKU_SHELL__' in window,
    handler: !!(window as unknown as { webkit?: unknown }).webkit,
  }));
  expect(channel).toEqual({ marker: false, handler: false });
  expect(errors).toEqual([]);
  await page.close();
});
