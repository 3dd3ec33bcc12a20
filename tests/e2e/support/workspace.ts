// The workspace driven as a person would, in the test build on a persistent profile: shared by the
// browser tests of the shell and its panels.
import { expect } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { launchChromium, launchPersistentChromium, watchForErrors } from './browser';

export interface OpenWorkspace {
  context: BrowserContext;
  page: Page;
  errors: string[];
}

/**
 * Workspace tests start from an installation already set up with a plain first space, as one set up
 * before a password was asked at first run: the first run and the locks have tests of their own.
 * A profile that already has a registry is left as it is. The space's name has no letters, so that
 * tests of the interface languages can tell it from interface texts.
 */
export const PLAIN_INSTALLATION_SCRIPT = `if (localStorage.getItem('zeku:spaces') === null) localStorage.setItem('zeku:spaces', JSON.stringify([{ id: 'default', name: '1', added: '2026-01-01T00:00:00.000Z' }]));`;

/**
 * Starts the browser over the profile and waits for the workspace; closing the context is a restart.
 * With `clock`, the page's time starts at that moment and runs on from there.
 */
export async function openWorkspace(url: string, profile: string, options: { clock?: Date } = {}): Promise<OpenWorkspace> {
  const context = await launchPersistentChromium(profile);
  await context.addInitScript(PLAIN_INSTALLATION_SCRIPT);
  if (options.clock) await context.clock.install({ time: options.clock });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.setViewportSize({ width: 1280, height: 820 });
  const errors = watchForErrors(page);
  await page.goto(url);
  await page.getByTestId('workspace').or(page.getByTestId('crash-last-time')).first().waitFor();
  await waitForTestHook(page);
  return { context, page, errors };
}

/**
 * The test hook arrives in a module of its own, loaded beside the interface: on a busy machine the
 * workspace can be drawn before it is there.
 */
export async function waitForTestHook(page: Page): Promise<void> {
  await page.waitForFunction(() => '__zekuTest' in window);
}

export const rowTitles = (page: Page) => page.locator('.notes-scroll .note-row-title').allTextContents();

export const row = (page: Page, title: string) =>
  page.locator('.notes-scroll .note-row').filter({ has: page.locator('.note-row-title').getByText(title, { exact: true }) });

/** The open editor's text as stored (live preview hides its syntax on screen). */
export function editorText(page: Page): Promise<string | null> {
  return page.evaluate(() => (window as unknown as { __zekuTest: { editorText(): string | null } }).__zekuTest.editorText());
}

/** Creates a note with "+" and types its text; resolves once the list shows its title. */
export async function newNote(page: Page, text: string): Promise<void> {
  await page.getByRole('button', { name: 'New note', exact: true }).click();
  const field = page.getByTestId('note-field');
  await field.waitFor();
  await field.fill(text);
  const title = text.split('\n')[0]!.replace(/^# /, '');
  await expect.poll(() => rowTitles(page)).toContain(title);
}

/** Opens a note from the list; resolves once its text is in the field. */
export async function openNote(page: Page, title: string): Promise<void> {
  await row(page, title).click();
  await expect.poll(() => editorText(page)).toContain(`# ${title}`);
}

/** The title of the note the pane shows, read from its text's first line. */
export async function openTitle(page: Page): Promise<string> {
  const text = (await editorText(page)) ?? '';
  return text.split('\n')[0]!.replace(/^# /, '');
}

/** Records what the page hands to the system's browser instead of opening it; gives the reader. */
export async function recordOpenedAddresses(page: Page): Promise<() => Promise<string[]>> {
  await page.evaluate(() => {
    const opened: string[] = [];
    (window as unknown as { __opened: string[] }).__opened = opened;
    window.open = (url?: string | URL) => {
      opened.push(String(url));
      return null;
    };
  });
  return () => page.evaluate(() => (window as unknown as { __opened: string[] }).__opened);
}

/** The workspace on a touch screen (a coarse pointer), in a fresh browser that closing ends. */
export async function openTouchWorkspace(url: string): Promise<OpenWorkspace & { browser: Browser }> {
  const browser = await launchChromium();
  const context = await browser.newContext({ hasTouch: true, viewport: { width: 1280, height: 820 } });
  await context.addInitScript(PLAIN_INSTALLATION_SCRIPT);
  const page = await context.newPage();
  const errors = watchForErrors(page);
  await page.goto(url);
  await page.getByTestId('workspace').waitFor();
  await waitForTestHook(page);
  return { browser, context, page, errors };
}
