// Two devices in Debian's Chromium, each its own browser profile, synchronised through the real
// sync server started here: they converge, offline edits merge, and an encrypted space leaves the
// server nothing readable.
import { afterAll, beforeAll, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { launchPersistentChromium, watchForErrors } from './support/browser';
import { useTestApp } from './support/testBuild';
import type { ZekuTestHook } from '../../app/testing/e2eHook';
import { dumpServerDatabase, startSyncServer, type RunningServer } from '../../app/testing/syncServer';

type HookWindow = Window & { __zekuTest: ZekuTestHook };

const app = useTestApp();
let server: RunningServer;
beforeAll(async () => {
  server = await startSyncServer({ tokens: ['browser-a', 'browser-b'] });
});
afterAll(async () => {
  await server.cleanup();
});

interface Browser {
  context: BrowserContext;
  page: Page;
  errors: string[];
}

/** A device: its own profile with sync configured, started as the application starts. */
async function launchDevice(token: string, before?: (page: Page) => Promise<void>): Promise<Browser> {
  const context = await launchPersistentChromium(app.newProfile('zeku-sync-'));
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = watchForErrors(page);
  await page.goto(`${app.url}?bare`);
  await page.waitForFunction(() => '__zekuTest' in window);
  await page.evaluate(({ url, token }) => localStorage.setItem('zeku:sync', JSON.stringify({ url, token, enabled: true })), { url: server.url, token });
  await page.reload();
  await page.waitForFunction(() => '__zekuTest' in window);
  await before?.(page);
  await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.start());
  await page.waitForFunction(() => (window as unknown as HookWindow).__zekuTest.syncStatus() === 'online', undefined, { timeout: 15_000 });
  return { context, page, errors };
}

function readText(device: Browser, id: string): Promise<string> {
  return device.page.evaluate((noteId) => (window as unknown as HookWindow).__zekuTest.readNote(noteId).then((n) => n.text), id);
}

async function eventually(read: () => Promise<string>, expected: string, timeoutMs = 15_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  let last = '';
  while (Date.now() < deadline) {
    last = await read();
    if (last === expected) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  expect(last).toBe(expected);
}

/** Failed socket attempts while the server is down are the only console errors expected. */
function unexpected(errors: string[]): string[] {
  return errors.filter((e) => !/WebSocket connection to .* failed|ERR_CONNECTION_REFUSED/.test(e));
}

test('two devices converge through the server, and offline edits on both merge', async () => {
  const a = await launchDevice('browser-a');
  const b = await launchDevice('browser-b');
  try {
    const id = await a.page.evaluate(() => (window as unknown as HookWindow).__zekuTest.createNote('Shared', 'written on a. '));
    await eventually(() => readText(b, id), 'written on a. ');
    await b.page.evaluate((noteId) => (window as unknown as HookWindow).__zekuTest.appendText(noteId, 'then b. '), id);
    await eventually(() => readText(a, id), 'written on a. then b. ');

    await server.stop();
    await a.page.waitForFunction(() => (window as unknown as HookWindow).__zekuTest.syncStatus() === 'offline');
    await b.page.waitForFunction(() => (window as unknown as HookWindow).__zekuTest.syncStatus() === 'offline');
    await a.page.evaluate((noteId) => (window as unknown as HookWindow).__zekuTest.appendText(noteId, 'A offline. '), id);
    await b.page.evaluate((noteId) => (window as unknown as HookWindow).__zekuTest.appendText(noteId, 'B offline. '), id);
    const offlineNote = await b.page.evaluate(() => (window as unknown as HookWindow).__zekuTest.createNote('Made offline', 'new on b'));
    await server.restart();
    const merged = async () => {
      const [left, right] = await Promise.all([readText(a, id), readText(b, id)]);
      return left === right && left.includes('A offline. ') && left.includes('B offline. ') ? 'merged' : `${left} | ${right}`;
    };
    await eventually(merged, 'merged', 40_000);
    await eventually(() => readText(a, offlineNote), 'new on b', 20_000);
    expect(unexpected(a.errors)).toEqual([]);
    expect(unexpected(b.errors)).toEqual([]);
  } finally {
    await a.context.close();
    await b.context.close();
  }
}, 120_000);

test('an encrypted space leaves only hidden names and ciphertext on the server', async () => {
  const own = await startSyncServer({ tokens: ['browser-a', 'browser-b'] });
  const previous = server;
  server = own;
  let envelope = '';
  const a = await launchDevice('browser-a', async (page) => {
    await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.unlockSpace('correct horse battery staple'));
    envelope = await page.evaluate(() => localStorage.getItem('zeku:spaceKeys') ?? '');
  });
  // The second device holds the same space key envelope, as after importing the key file.
  const b = await launchDevice('browser-b', async (page) => {
    await page.evaluate((value) => localStorage.setItem('zeku:spaceKeys', value), envelope);
    expect(await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.unlockSpace('correct horse battery staple'))).toBe('opened');
  });
  try {
    const id = await a.page.evaluate(() => (window as unknown as HookWindow).__zekuTest.createNote('Diary', 'the secret plans of the week'));
    await eventually(() => readText(b, id), 'the secret plans of the week');
  } finally {
    await a.context.close();
    await b.context.close();
    server = previous;
  }
  await own.stop();
  const stored = dumpServerDatabase(own.dataDir);
  await own.cleanup();
  expect(stored.docs.length).toBeGreaterThanOrEqual(2);
  for (const doc of stored.docs) expect(doc).toMatch(/^[0-9a-f]{64}$/);
  for (const payload of stored.payloads) {
    for (const plain of ['secret plans', 'Diary', 'default']) expect(payload.includes(Buffer.from(plain))).toBe(false);
  }
}, 120_000);
