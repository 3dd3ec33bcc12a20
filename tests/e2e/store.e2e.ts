// The store in a real browser engine: notes written, the browser closed and started again over the
// same profile, the notes still there. Seeding and reading go through the test build's hook into the
// real store and workspace; the production build must not carry that hook.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { launchPersistentChromium, watchForErrors } from './support/browser';
import { TEST_BUILD, useTestApp } from './support/testBuild';
import type { ZekuTestHook } from '../../app/testing/e2eHook';

const WORK = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';

const app = useTestApp();

type HookWindow = Window & { __zekuTest: ZekuTestHook };

/** Starts the browser over the profile and opens the application with its start-up sequence run. */
async function launch(profile: string): Promise<{ context: BrowserContext; page: Page; errors: string[] }> {
  const context = await launchPersistentChromium(profile);
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = watchForErrors(page);
  // Without the shell: these tests decide when the space opens.
  await page.goto(`${app.url}?bare`);
  await page.waitForFunction(() => '__zekuTest' in window);
  await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.start());
  return { context, page, errors };
}

test.each([
  ['the first space', null, (note: string) => ['zeku:default', `zeku:note:${note}`]],
  ['a newer space', WORK, (note: string) => [`zeku:${WORK}`, `zeku:${WORK}:note:${note}`]],
])('in %s a note written is there after the browser restarts', async (_, spaceId, names) => {
  const profile = app.newProfile('zeku-store-');

  let { context, page, errors } = await launch(profile);
  if (spaceId) {
    // The active space is fixed when the store loads, so choosing one takes a reload.
    await page.evaluate((id) => {
      localStorage.setItem('zeku:spaces', JSON.stringify([{ id: 'default', name: 'Space', added: '' }, { id, name: 'Work', added: '' }]));
      localStorage.setItem('zeku:activeSpace', id);
    }, spaceId);
    await page.reload();
    await page.waitForFunction(() => '__zekuTest' in window);
    await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.start());
  }
  expect(await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.spaceId)).toBe(spaceId ?? 'default');
  const id = await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.createNote('Groceries', '# Groceries\n\n- milk\n- bread'));
  expect(errors).toEqual([]);
  await context.close();

  ({ context, page, errors } = await launch(profile));
  const note = await page.evaluate((noteId) => (window as unknown as HookWindow).__zekuTest.readNote(noteId), id);
  expect(note.meta).toMatchObject({ id, title: 'Groceries' });
  expect(note.text).toBe('# Groceries\n\n- milk\n- bread');
  const databases = await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.databases());
  expect(databases).toEqual(expect.arrayContaining(names(id)));
  expect(databases.filter((name) => name.includes('note:'))).toEqual([names(id)[1]]);
  expect(errors).toEqual([]);
  await context.close();
});

test('the production build carries no test hook, the test build does', () => {
  const scripts = (dir: string) =>
    readdirSync(join(dir, 'assets'))
      .filter((name) => name.endsWith('.js'))
      .map((name) => readFileSync(join(dir, 'assets', name), 'utf8'));
  // dist/ is what ships; the Makefile builds it before the tests run.
  const production = scripts('dist');
  expect(production.length).toBeGreaterThan(0);
  expect(production.some((source) => source.includes('__zekuTest'))).toBe(false);
  expect(scripts(TEST_BUILD).some((source) => source.includes('__zekuTest'))).toBe(true);
});

test.each([
  [
    'another tab deletes the database',
    async (context: BrowserContext) => {
      const other = await context.newPage();
      await other.goto(`${app.url}?bare&other`);
      await other.evaluate(
        () =>
          new Promise<void>((resolve, reject) => {
            const request = indexedDB.deleteDatabase('zeku:default');
            request.onsuccess = () => resolve();
            request.onerror = () => reject(request.error);
          }),
      );
      await other.close();
    },
    'Local storage was changed in another Zeku window.',
  ],
  [
    "the browser clears the site's storage",
    async (context: BrowserContext, page: Page) => {
      const session = await context.newCDPSession(page);
      await session.send('Storage.clearDataForOrigin', { origin: new URL(app.url).origin, storageTypes: 'indexeddb' });
    },
    'Storage is closed',
  ],
])('when %s, the open space turns read-only instead of pretending to save', async (_, takeAway, message) => {
  const profile = app.newProfile('zeku-store-');
  const { context, page, errors } = await launch(profile);
  await page.evaluate(() => (window as unknown as HookWindow).__zekuTest.createNote('Before', 'kept'));
  await takeAway(context, page);
  const failure = { scope: { kind: 'root' }, message };
  await expect.poll(() => page.evaluate(() => (window as unknown as HookWindow).__zekuTest.storageFailure())).toEqual(failure);
  const written = await page
    .evaluate(() => (window as unknown as HookWindow).__zekuTest.createNote('After', 'lost'))
    .then(
      () => 'saved',
      (error: Error) => error.message,
    );
  expect(written).not.toBe('saved');
  expect(written).toContain(failure.message);
  expect(errors).toEqual([]);
  await context.close();
});
