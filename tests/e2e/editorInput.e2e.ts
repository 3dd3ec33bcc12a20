// The editor's input paths beyond the keyboard: the keyboard bar and link taps on a touch screen, a
// note dragged from the list into the text, the scroll position kept across reading mode, typewriter
// scrolling and a blocked image loaded by a click.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { mouseDrag, pointIn } from './support/pointer';
import { useTestApp } from './support/testBuild';
import { editorText, newNote, openTitle, openTouchWorkspace, openWorkspace, recordOpenedAddresses, row } from './support/workspace';

const app = useTestApp();

const content = (page: Page) => page.locator('.note-editor .cm-content');
const editorFocused = (page: Page) => content(page).evaluate((el) => el.contains(document.activeElement));
const openNoteId = (page: Page) => page.locator('.note-pane').getAttribute('data-note-id') as Promise<string>;

/**
 * The share the open note's surface is scrolled, read from the element that really scrolls it;
 * with `share`, scrolls it there first.
 */
function surfaceRatio(page: Page, share?: number): Promise<number | null> {
  return page.evaluate((to) => {
    const surface = document.querySelector<HTMLElement>('.note-pane .cm-scroller, .note-pane [data-testid="note-reading"]');
    for (let node = surface; node; node = node.parentElement) {
      const range = node.scrollHeight - node.clientHeight;
      if (range <= 1 || !/auto|scroll/.test(getComputedStyle(node).overflowY)) continue;
      if (to !== undefined) node.scrollTop = to * range;
      return node.scrollTop / range;
    }
    return null;
  }, share);
}

test('on a touch screen the keyboard bar edits without taking the focus, and a tap on a preview link follows it', async () => {
  const { browser, context, page, errors } = await openTouchWorkspace(app.url);
  try {
    await newNote(page, '# Elsewhere\n');
    await newNote(page, '# Reader\nsee [[Elsewhere]] and [site](https://example.org/page)\nword');
    const bar = page.getByTestId('keyboard-bar');
    await bar.waitFor();
    const press = (name: string) => bar.getByRole('button', { name, exact: true }).tap();

    await page.keyboard.press('Control+End');
    await page.keyboard.press('Control+Shift+ArrowLeft');
    await press('Bold');
    await expect.poll(() => editorText(page)).toMatch(/\n\*\*word\*\*$/);
    expect(await editorFocused(page)).toBe(true);
    // The bold word is still selected: "[[" wraps it and leaves the caret before the brackets.
    await press('Link to a note');
    await page.keyboard.type('s');
    await expect.poll(() => editorText(page)).toMatch(/\n\*\*\[\[words\]\]\*\*$/);
    await press('Undo');
    await expect.poll(() => editorText(page)).not.toContain('words');
    expect(await editorFocused(page)).toBe(true);
    await press('Redo');
    await expect.poll(() => editorText(page)).toMatch(/\n\*\*\[\[words\]\]\*\*$/);
    await press('Hide keyboard');
    await expect.poll(() => bar.count()).toBe(0);
    expect(await editorFocused(page)).toBe(false);

    // Taps on links of an inactive line follow them: an address outside the window, a wiki link here.
    const opened = await recordOpenedAddresses(page);
    await content(page).getByText('site', { exact: true }).tap();
    await expect.poll(opened).toEqual(['https://example.org/page']);
    await content(page).locator('.cm-wiki-link[data-wiki-target="Elsewhere"]').tap();
    await expect.poll(() => openTitle(page)).toBe('Elsewhere');

    // With the caret inside the link, a tap on it places the caret and opens nothing.
    await row(page, 'Reader').click();
    await expect.poll(() => openTitle(page)).toBe('Reader');
    await page.getByTestId('note-field').press('Control+Home');
    for (const key of ['ArrowDown', 'Home', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight']) await page.keyboard.press(key);
    await content(page).locator('.cm-wiki-link[data-wiki-target="Elsewhere"]').tap();
    await page.waitForTimeout(300);
    expect(await openTitle(page)).toBe('Reader');
    expect(await opened()).toEqual(['https://example.org/page']);
    expect(errors).toEqual([]);
    await context.close();
  } finally {
    await browser.close();
  }
}, 90_000);

test('a note dragged from the list over the text moves the caret with the pointer and lands there as a link', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-editor-drop-'));
  try {
    await newNote(page, '# Target note\n');
    await newNote(page, '# Host\nalpha beta\n');
    // Between "alpha" and the space after it, on screen.
    const spot = await content(page).evaluate((element) => {
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.textContent!.indexOf('alpha beta');
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at + 5);
        range.setEnd(node, at + 5);
        const box = range.getBoundingClientRect();
        return { x: box.left, y: box.top + box.height / 2 };
      }
      throw new Error('the line is not drawn');
    });
    await mouseDrag(page, await pointIn(row(page, 'Target note')), spot, { steps: 12, release: false });
    await expect.poll(() => page.locator('.note-editor .cm-drop-caret').count()).toBe(1);
    const caret = await page.locator('.note-editor .cm-drop-caret').boundingBox();
    expect(Math.abs(caret!.x - spot.x)).toBeLessThan(4);
    await page.mouse.up();
    await expect.poll(() => editorText(page)).toBe('# Host\nalpha [[Target note]] beta\n');
    expect(await page.locator('.note-editor .cm-drop-caret').count()).toBe(0);
    // The open note dropped on its own text links nothing.
    await mouseDrag(page, await pointIn(row(page, 'Host')), spot, { steps: 12 });
    await page.waitForTimeout(200);
    expect(await editorText(page)).toBe('# Host\nalpha [[Target note]] beta\n');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('reading mode opens at the same share of the note, and so does the editor after it', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-editor-scroll-'));
  try {
    const lines = Array.from({ length: 300 }, (_, i) => `Line ${i + 1} of a long note, with **bold** words.`);
    await newNote(page, `# Long\n${lines.join('\n')}\n`);
    await expect.poll(() => surfaceRatio(page)).not.toBeNull();
    await surfaceRatio(page, 0.5);
    await page.getByTestId('reading-mode').click();
    await page.getByTestId('note-reading').waitFor();
    await expect.poll(async () => Math.abs(((await surfaceRatio(page)) ?? 0) - 0.5) < 0.02, { timeout: 10_000 }).toBe(true);
    await surfaceRatio(page, 0.25);
    await page.getByTestId('reading-mode').click();
    await content(page).waitFor();
    await expect.poll(async () => Math.abs(((await surfaceRatio(page)) ?? 0) - 0.25) < 0.02, { timeout: 10_000 }).toBe(true);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('typewriter scrolling keeps the caret line in the middle while typing', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-editor-typewriter-'));
  try {
    const lines = Array.from({ length: 120 }, (_, i) => `Line ${i + 1}`);
    // No empty last line: a caret on an empty line has no box to measure.
    await newNote(page, `# Typed\n${lines.join('\n')}`);
    const id = await openNoteId(page);
    // From the caret to the middle of what the box that scrolls the editor shows.
    const middleOffset = () =>
      page.evaluate(() => {
        const caret = window.getSelection()!.getRangeAt(0).getBoundingClientRect();
        let box: HTMLElement | null = document.querySelector('.note-pane .cm-scroller');
        while (box && !(box.scrollHeight - box.clientHeight > 1 && /auto|scroll/.test(getComputedStyle(box).overflowY))) box = box.parentElement;
        const shown = box!.getBoundingClientRect();
        const top = Math.max(shown.top, 0);
        const bottom = Math.min(shown.top + box!.clientHeight, window.innerHeight);
        return Math.abs(caret.top + caret.height / 2 - (top + bottom) / 2);
      });
    await page.getByTestId('note-field').press('Control+Home');
    await page.evaluate((noteId) => (window as unknown as { __zekuTest: { setTypewriter(id: string, on: boolean): void } }).__zekuTest.setTypewriter(noteId, true), id);
    await expect.poll(() => page.locator('.note-editor .cm-typewriter').count()).toBe(1);
    // The first line can reach the middle.
    await expect.poll(middleOffset).toBeLessThan(24);
    for (let i = 0; i < 30; i++) await page.keyboard.press('ArrowDown');
    await page.keyboard.type('typed');
    await page.keyboard.press('Enter');
    await expect.poll(middleOffset).toBeLessThan(24);
    await page.getByTestId('note-field').press('Control+End');
    await expect.poll(middleOffset).toBeLessThan(24);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('a blocked image loads after a click in the reading view and is blocked again once the text changes', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-editor-image-'));
  try {
    const fetched: string[] = [];
    const pixel = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=', 'base64');
    await context.route('https://images.example/**', (route) => {
      fetched.push(route.request().url());
      return route.fulfill({ status: 200, contentType: 'image/png', body: pixel });
    });
    await newNote(page, '# Pictures\n![a cat](https://images.example/cat.png)\n');
    const id = await openNoteId(page);
    await page.getByTestId('reading-mode').click();
    const reading = page.getByTestId('note-reading');
    const placeholder = reading.locator('.deferred-image');
    await placeholder.waitFor();
    expect(await placeholder.textContent()).toBe('a cat');
    expect(fetched).toEqual([]);
    await placeholder.click();
    await expect.poll(() => reading.locator('img[src="https://images.example/cat.png"][alt="a cat"]').count()).toBe(1);
    await expect.poll(() => fetched).toEqual(['https://images.example/cat.png']);
    await page.evaluate((noteId) => (window as unknown as { __zekuTest: { appendText(id: string, text: string): Promise<void> } }).__zekuTest.appendText(noteId, '\nmore'), id);
    await expect.poll(() => reading.textContent()).toContain('more');
    expect(await reading.locator('img').count()).toBe(0);
    expect(await reading.locator('.deferred-image').count()).toBe(1);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);
