// A locked space in a real browser engine: sealed and reopened by password across restarts, refused
// without its key, and killed with SIGKILL in the middle of writes and of a compaction. After every
// kill the note must open with every edit whose barrier had completed, and never as empty.
import { expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { launchPersistentChromium, watchForErrors } from './support/browser';
import { browserPid, filesContaining } from './support/crash';
import { useTestApp } from './support/testBuild';
import type { ZekuTestHook } from '../../app/testing/e2eHook';

const PASSWORD = 'a long and careful password';
/** Typed in turn: the text after a crash shows how far the typing got. */
const TYPED = 'abcdefghijklmnopqrstuvwxyz0123456789';
const SECRET_TEXT = 'marmalade recipe 7391 for me only';
const app = useTestApp();

type HookWindow = Window & { __zekuTest: ZekuTestHook };

interface Session {
  context: BrowserContext;
  page: Page;
  errors: string[];
  /** The highest count of typed characters whose barrier completed, as reported to this process. */
  acked: () => number;
}

async function launch(profile: string, password: string): Promise<Session & { unlocked: string }> {
  const context = await launchPersistentChromium(profile);
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = watchForErrors(page);
  let acked = 0;
  await page.exposeFunction('__zekuAck', (count: number) => {
    acked = Math.max(acked, count);
  });
  // Without the shell: the space is unlocked here before anything opens it.
  await page.goto(`${app.url}?bare`);
  await page.waitForFunction(() => '__zekuTest' in window);
  const unlocked = await page.evaluate((secret) => (window as unknown as HookWindow).__zekuTest.unlockSpace(secret), password);
  return { context, page, errors, acked: () => acked, unlocked };
}

function start(page: Page): Promise<void> {
  return page.evaluate(() => (window as unknown as HookWindow).__zekuTest.start());
}

async function kill(session: Session, profile: string): Promise<void> {
  const closed = new Promise<void>((resolve) => session.context.once('close', () => resolve()));
  process.kill(browserPid(profile), 'SIGKILL');
  await Promise.race([closed, new Promise((resolve) => setTimeout(resolve, 5_000))]);
}

function readText(page: Page, id: string): Promise<string> {
  return page.evaluate(async (noteId) => (await (window as unknown as HookWindow).__zekuTest.readNote(noteId)).text, id);
}

/** The text must be the earlier text followed by the typed run, at least `acked` characters of it. */
function expectAcknowledged(text: string, before: string, acked: number): void {
  expect(text.startsWith(before)).toBe(true);
  const typed = text.slice(before.length);
  expect(typed.length).toBeGreaterThanOrEqual(acked);
  expect(typed).toBe(Array.from({ length: typed.length }, (_, i) => TYPED[i % TYPED.length]).join(''));
}

test('a SIGKILL during appends and during a compaction loses no acknowledged edit', { timeout: 180_000 }, async () => {
  const profile = app.newProfile('zeku-kill-');

  let session = await launch(profile, PASSWORD);
  expect(session.unlocked).toBe('sealed');
  await start(session.page);
  // A note of a few megabytes makes every compaction long enough to be caught in the act.
  const prefill = `# Log\n\n${'lorem ipsum dolor sit amet '.repeat(120_000)}`;
  const id = await session.page.evaluate(([text]) => (window as unknown as HookWindow).__zekuTest.createNote('Log', text!), [prefill]);
  // Chromium commits localStorage seconds after a write; only a clean close makes the fresh
  // envelope durable. A kill before that would lose the envelope, not the edits under test.
  await session.context.close();
  session = await launch(profile, PASSWORD);
  expect(session.unlocked).toBe('opened');
  await start(session.page);
  expect(await readText(session.page, id)).toBe(prefill);

  // Appends only: no compaction can start.
  await session.page.evaluate(([noteId, alphabet]) => (window as unknown as HookWindow).__zekuTest.startTyping(noteId!, 1_000_000, alphabet!), [id, TYPED]);
  await expect.poll(session.acked, { timeout: 15_000 }).toBeGreaterThanOrEqual(40);
  await kill(session, profile);
  const firstAcked = session.acked();

  session = await launch(profile, PASSWORD);
  expect(session.unlocked).toBe('opened');
  await start(session.page);
  const afterAppends = await readText(session.page, id);
  expectAcknowledged(afterAppends, prefill, firstAcked);

  // A compaction every 20 records over the big note: kill while one runs.
  await session.page.evaluate(([noteId, alphabet]) => (window as unknown as HookWindow).__zekuTest.startTyping(noteId!, 20, alphabet!), [id, TYPED]);
  await expect.poll(session.acked, { timeout: 15_000 }).toBeGreaterThanOrEqual(25);
  await expect
    .poll(() => session.page.evaluate(() => (window as unknown as HookWindow).__zekuTest.compacting()), { timeout: 15_000, interval: 1 })
    .toBe(true);
  await kill(session, profile);
  const secondAcked = session.acked();

  session = await launch(profile, PASSWORD);
  await start(session.page);
  const afterCompaction = await readText(session.page, id);
  expectAcknowledged(afterCompaction, afterAppends, secondAcked);
  expect(await session.page.evaluate(() => (window as unknown as HookWindow).__zekuTest.storageFailure())).toBeNull();
  expect(session.errors).toEqual([]);
  await session.context.close();
});

test('a locked space keeps no text in the clear, and a wrong password opens nothing and creates no database', async () => {
  const profile = app.newProfile('zeku-locked-');
  let session = await launch(profile, PASSWORD);
  await start(session.page);
  const id = await session.page.evaluate((text) => (window as unknown as HookWindow).__zekuTest.createNote('Private', text), SECRET_TEXT);
  const databases = await session.page.evaluate(() => (window as unknown as HookWindow).__zekuTest.databases());
  expect(databases).toEqual(expect.arrayContaining(['zeku:default', `zeku:note:${id}`]));
  await session.context.close();
  // Nothing in the whole profile (IndexedDB, localStorage, caches) holds the text in the clear.
  expect(filesContaining(profile, SECRET_TEXT)).toEqual([]);

  session = await launch(profile, 'not the password at all');
  expect(session.unlocked).toBe('wrong');
  const refused = await start(session.page).then(
    () => 'started',
    (error: Error) => error.message,
  );
  expect(refused).toContain('The space is locked: storage cannot be opened without a key.');
  expect(await session.page.evaluate(() => (window as unknown as HookWindow).__zekuTest.databases())).toEqual(databases);
  await session.context.close();

  session = await launch(profile, PASSWORD);
  expect(session.unlocked).toBe('opened');
  await start(session.page);
  expect(await readText(session.page, id)).toBe(SECRET_TEXT);
  expect(session.errors).toEqual([]);
  await session.context.close();
});
