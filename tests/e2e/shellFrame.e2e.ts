// The application shell in Chromium: history, focus mode, the crash card and report, the read-only
// overlay after a storage failure, and every visible text following the interface language.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { en } from '../../app/i18n/en';
import { qslText } from '../../app/i18n/qsl';
import { useTestApp } from './support/testBuild';
import { editorText, newNote, openNote, openTitle, openWorkspace, row, rowTitles } from './support/workspace';

const app = useTestApp();

async function box(page: Page, name: string) {
  const found = await page.getByRole('button', { name, exact: true }).boundingBox();
  if (!found) throw new Error(`no button ${name}`);
  return found;
}

test('Back and Forward go through opened notes and skip one moved to the trash', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-history-'));
  // Each new note opens at once: history is Alpha, Beta, with Gamma open.
  for (const title of ['Alpha', 'Beta', 'Gamma']) await newNote(page, `# ${title}\n`);
  const back = page.getByRole('button', { name: 'Back', exact: true });
  const forward = page.getByRole('button', { name: 'Forward', exact: true });
  expect(await forward.isDisabled()).toBe(true);

  await row(page, 'Beta').click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Delete', exact: true }).click();
  await expect.poll(() => row(page, 'Beta').count()).toBe(0);

  await back.click();
  await expect.poll(() => openTitle(page)).toBe('Alpha');
  expect(await back.isDisabled()).toBe(true);
  await forward.click();
  await expect.poll(() => openTitle(page)).toBe('Gamma');
  expect(await forward.isDisabled()).toBe(true);
  await back.click();
  await expect.poll(() => openTitle(page)).toBe('Alpha');
  expect(errors).toEqual([]);
  await context.close();
});

test('focus mode hides the columns and leaves the note tools where they were', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-focus-'));
  await newNote(page, '# Quiet\n\nwriting');
  const tools = ['Back', 'Forward', 'Focus: only the editor', 'Outline'];
  const before = await Promise.all(tools.map((name) => box(page, name)));
  await page.getByTestId('focus-button').click();
  await expect.poll(() => page.getByTestId('library-column').count()).toBe(0);
  expect(await page.getByTestId('notes-column').count()).toBe(0);
  const during = await Promise.all(['Back', 'Forward', 'Leave focus', 'Outline'].map((name) => box(page, name)));
  during.forEach((place, index) => {
    expect(Math.abs(place.x - before[index]!.x)).toBeLessThanOrEqual(0.5);
    expect(Math.abs(place.y - before[index]!.y)).toBeLessThanOrEqual(0.5);
  });
  // The note's title stands in the space the columns left.
  await expect.poll(() => page.locator('.focus-title').textContent()).toBe('Quiet');

  // Escape leaves focus mode, and the columns come back as they were stored.
  await page.getByTestId('note-field').press('Escape');
  await page.getByTestId('library-column').waitFor();
  await page.getByTestId('notes-column').waitFor();
  const after = await Promise.all(tools.map((name) => box(page, name)));
  after.forEach((place, index) => expect(Math.abs(place.x - before[index]!.x)).toBeLessThanOrEqual(0.5));
  expect(errors).toEqual([]);
  await context.close();
});

test('the typewriter button sets the flag of the open note alone, shows it pressed, and the flag outlives a restart', async () => {
  const profile = app.newProfile('zeku-typewriter-');
  let { context, page, errors } = await openWorkspace(app.url, profile);
  const button = () => page.getByRole('button', { name: en['typewriter'], exact: true });
  const centred = () => page.locator('.note-editor .cm-editor.cm-typewriter').count();
  const storedFlag = (id: string) =>
    page.evaluate(async (noteId) => {
      const hook = (window as unknown as { __zekuTest: { readNote(id: string): Promise<{ meta: Record<string, unknown> | null }> } }).__zekuTest;
      const { meta } = await hook.readNote(noteId);
      return meta && 'typewriter' in meta ? meta['typewriter'] : 'absent';
    }, id);
  try {
    await newNote(page, '# Beta\n\nother');
    await newNote(page, '# Alpha\n\nwriting');
    const alpha = (await page.locator('.note-pane').getAttribute('data-note-id'))!;
    expect(await button().getAttribute('aria-pressed')).toBe('false');
    await button().click();
    await expect.poll(() => button().getAttribute('aria-pressed')).toBe('true');
    await expect.poll(centred).toBe(1);
    await expect.poll(() => storedFlag(alpha)).toBe(true);

    // The flag is Alpha's: Beta opens without it, and Alpha has it again.
    await openNote(page, 'Beta');
    await expect.poll(() => button().getAttribute('aria-pressed')).toBe('false');
    expect(await centred()).toBe(0);
    await openNote(page, 'Alpha');
    await expect.poll(() => button().getAttribute('aria-pressed')).toBe('true');
    await expect.poll(centred).toBe(1);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }

  ({ context, page, errors } = await openWorkspace(app.url, profile));
  try {
    await openNote(page, 'Alpha');
    await expect.poll(() => button().getAttribute('aria-pressed')).toBe('true');
    await expect.poll(centred).toBe(1);
    // Switched off, the field is removed rather than stored as false.
    await button().click();
    await expect.poll(() => button().getAttribute('aria-pressed')).toBe('false');
    await expect.poll(centred).toBe(0);
    const alpha = (await page.locator('.note-pane').getAttribute('data-note-id'))!;
    await expect.poll(() => storedFlag(alpha)).toBe('absent');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('a failure while drawing shows the crash card, and the next start shows the report once', async () => {
  const profile = app.newProfile('zeku-crash-');
  const first = await openWorkspace(app.url, profile);
  const token = 'c2VjcmV0LXNlc3Npb24tdG9rZW4tdmFsdWU';
  await first.page.evaluate((secret) => {
    (window as unknown as { __zekuRenderFault(message: string): void }).__zekuRenderFault(`drawing failed near ${secret}`);
  }, token);
  const card = first.page.getByTestId('crash-card');
  await card.waitFor();
  expect(await card.getByRole('heading').textContent()).toBe('Something went wrong');
  expect(await card.textContent()).toContain('Copy this text and send it to the developer. Your notes are untouched.');
  const report = await first.page.getByTestId('crash-report').textContent();
  expect(report?.split('\n')[0]).toBe('Error: drawing failed near …');
  expect(report).not.toContain(token);
  await first.context.close();

  const second = await openWorkspace(app.url, profile);
  const lastTime = second.page.getByTestId('crash-last-time');
  await lastTime.waitFor();
  expect(await lastTime.getByRole('heading').textContent()).toBe('Something went wrong last time');
  expect(await second.page.getByTestId('crash-report').textContent()).toBe(report);
  await second.page.getByRole('button', { name: 'Continue', exact: true }).click();
  await second.page.getByTestId('workspace').waitFor();
  await second.context.close();

  const third = await openWorkspace(app.url, profile);
  expect(await third.page.getByTestId('crash-last-time').count()).toBe(0);
  expect(third.errors).toEqual([]);
  await third.context.close();
});

test('a storage failure covers the workspace, and keys no longer reach the note', async () => {
  const { context, page } = await openWorkspace(app.url, app.newProfile('zeku-failure-'));
  await newNote(page, '# Draft\n\nfirst words');
  const field = page.getByTestId('note-field');
  await field.focus();
  await page.keyboard.press('End');
  await page.keyboard.type(' typed');
  await expect.poll(() => editorText(page)).toBe('# Draft\n\nfirst words typed');

  const session = await context.newCDPSession(page);
  await session.send('Storage.clearDataForOrigin', { origin: new URL(app.url).origin, storageTypes: 'indexeddb' });
  const overlay = page.getByTestId('storage-failure');
  await overlay.waitFor();
  expect(await overlay.textContent()).toContain('Saving stopped');
  expect(await overlay.textContent()).toContain('Read only');
  const restart = page.getByRole('button', { name: 'Restart Zeku', exact: true });
  expect(await restart.evaluate((button) => button === document.activeElement)).toBe(true);

  // Neither typing nor a click back into the text gets through.
  await page.keyboard.type('lost');
  await field.click({ force: true }).catch(() => undefined);
  await page.keyboard.type('lost');
  await page.keyboard.press('Control+K');
  expect(await editorText(page)).toBe('# Draft\n\nfirst words typed');
  expect(await page.getByRole('dialog', { name: 'Search Zeku' }).count()).toBe(0);
  // The text stays readable under the notice.
  expect(await field.textContent()).toContain('first words typed');
  await context.close();
});

const KEYS = new Set(Object.keys(en));
// Names that stay as they are in every language: the program's, the languages' own, and the two
// reserved tags, which are the user's data.
const UNTRANSLATED = new Set(['Zeku', 'English', 'Қазақша', 'Qazaqsha', 'Русский', 'cards', 'templates']);

/** Every text a person sees or hears in the window: visible text, labels, titles and placeholders. */
async function visibleTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const texts: string[] = [];
    const visible = (element: Element) => {
      const rect = element.getBoundingClientRect();
      return rect.width > 0 && rect.height > 0 && getComputedStyle(element).visibility !== 'hidden';
    };
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (!parent || !visible(parent) || parent.closest('textarea, .note-reading, .cm-content, .note-row, .focus-title')) continue;
      const text = node.textContent?.trim();
      if (text) texts.push(text);
    }
    for (const element of document.querySelectorAll('[aria-label], [title], [placeholder]')) {
      if (!visible(element) || element.closest('.note-row')) continue;
      for (const name of ['aria-label', 'title', 'placeholder']) {
        const value = element.getAttribute(name)?.trim();
        if (value) texts.push(value);
      }
    }
    return [...new Set(texts)];
  });
}

async function chooseLanguage(page: Page, current: string, next: string): Promise<void> {
  await page.getByRole('button', { name: current, exact: true }).click();
  await page.getByRole('menuitemradio', { name: next, exact: true }).click();
}

test('switching the language to Russian, then Kazakh in both scripts, changes every visible text', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-language-'));
  await newNote(page, '# 2024\n\n1 2 3');
  await page.getByRole('button', { name: 'Open settings', exact: true }).click();
  // The space section comes first; the language is in the Interface section.
  await page.getByRole('button', { name: 'Interface', exact: true }).click();
  const english = await visibleTexts(page);
  expect(english).toContain('Interface language');
  expect(english).toContain('Back');

  const seen = new Map<string, string[]>([['English', english]]);
  const steps: [string, string, string][] = [
    ['Interface language', 'Русский', 'Язык интерфейса'],
    ['Язык интерфейса', 'Қазақша', 'Интерфейс тілі'],
    ['Интерфейс тілі', 'Qazaqsha', 'Interfeis tili'],
  ];
  for (const [button, language, label] of steps) {
    await chooseLanguage(page, button, language);
    await page.getByRole('button', { name: label, exact: true }).waitFor();
    const texts = await visibleTexts(page);
    // A Latin Kazakh text that is exactly its Cyrillic text transliterated is translated, even when
    // it reads like the English word ("Канбан" is "Kanban").
    const cyrillicKazakh = seen.get('Қазақша') ?? [];
    const transliterated = (text: string) => language === 'Qazaqsha' && cyrillicKazakh.some((k) => qslText(k) === text);
    const lettered = texts.filter((text) => /\p{L}/u.test(text) && !UNTRANSLATED.has(text) && !transliterated(text));
    // No text of the English interface is left, and no message key shows in its place.
    expect([language, lettered.filter((text) => english.includes(text))]).toEqual([language, []]);
    expect([language, texts.filter((text) => KEYS.has(text) && !UNTRANSLATED.has(text))]).toEqual([language, []]);
    seen.set(language, texts);
  }
  // Latin Kazakh is its own script, not the Cyrillic texts again.
  const cyrillic = seen.get('Қазақша')!.filter((text) => /\p{Script=Cyrillic}/u.test(text));
  expect(cyrillic.length).toBeGreaterThan(5);
  expect(seen.get('Qazaqsha')!.filter((text) => /\p{Script=Cyrillic}/u.test(text) && !UNTRANSLATED.has(text))).toEqual([]);
  expect(errors).toEqual([]);
  await context.close();
});

test("the settings dialog closes only as the program's dialogs do, and the chosen theme is there before the first paint", async () => {
  const profile = app.newProfile('zeku-settings-');
  const first = await openWorkspace(app.url, profile);
  const { page } = first;
  const settings = page.getByRole('dialog', { name: 'Settings' });
  await page.getByRole('button', { name: 'Open settings', exact: true }).click();
  expect(await settings.getAttribute('aria-modal')).toBe('true');
  expect(await page.getByRole('button', { name: 'Close settings' }).evaluate((button) => button === document.activeElement)).toBe(true);

  // A press inside that is released on the backdrop (selecting text) keeps it open.
  const panel = (await settings.boundingBox())!;
  await page.mouse.move(panel.x + 40, panel.y + 40);
  await page.mouse.down();
  await page.mouse.move(5, 5);
  await page.mouse.up();
  expect(await settings.count()).toBe(1);

  await page.getByRole('button', { name: 'Interface', exact: true }).click();
  await page.getByRole('radio', { name: 'Dark' }).click();
  expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
  // Escape in the open language list closes the list alone.
  await page.getByRole('button', { name: 'Interface language', exact: true }).click();
  await page.keyboard.press('Escape');
  expect(await page.getByRole('menu').count()).toBe(0);
  expect(await settings.count()).toBe(1);
  await page.keyboard.press('Escape');
  expect(await settings.count()).toBe(0);

  await page.getByRole('button', { name: 'Open settings', exact: true }).click();
  await page.mouse.click(5, 5);
  expect(await settings.count()).toBe(0);
  await first.context.close();

  // The stored theme is on the document when the interface first draws anything.
  const second = await openWorkspace(app.url, profile);
  await second.page.addInitScript(() => {
    new MutationObserver((_changes, observer) => {
      const root = document.getElementById('root');
      if (!root || root.childElementCount === 0) return;
      (window as unknown as { __themeAtFirstDraw: string | null }).__themeAtFirstDraw = document.documentElement.getAttribute('data-theme');
      observer.disconnect();
    }).observe(document, { childList: true, subtree: true });
  });
  await second.page.reload();
  await second.page.getByTestId('workspace').waitFor();
  expect(await second.page.evaluate(() => (window as unknown as { __themeAtFirstDraw: string | null }).__themeAtFirstDraw)).toBe('dark');
  await second.page.getByRole('button', { name: 'Open settings', exact: true }).click();
  await second.page.getByRole('button', { name: 'Interface', exact: true }).click();
  await second.page.getByRole('radio', { name: 'System' }).click();
  expect(await second.page.evaluate(() => document.documentElement.hasAttribute('data-theme'))).toBe(false);
  expect(second.errors).toEqual([]);
  await second.context.close();
});

test('a menu follows a held pointer: press, slide onto an item and let go chooses it once', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-slide-'));
  for (const title of ['Apple', 'Banana']) await newNote(page, `# ${title}\n`);
  const sortButton = page.getByRole('button', { name: 'Note order', exact: true });
  const menu = page.getByRole('menu', { name: 'Note order', exact: true });
  const at = async (locator: ReturnType<Page['getByRole']>) => {
    const found = await locator.boundingBox();
    if (!found) throw new Error('not on screen');
    return { x: found.x + found.width / 2, y: found.y + found.height / 2 };
  };

  // A press and release without sliding leaves the menu open for an ordinary click.
  const button = await at(sortButton);
  await page.mouse.move(button.x, button.y);
  await page.mouse.down();
  await page.mouse.up();
  await menu.waitFor();
  await page.keyboard.press('Escape');
  await expect.poll(() => menu.count()).toBe(0);

  expect(await rowTitles(page)).toEqual(['Banana', 'Apple']);
  // Press, slide onto "Alphabetical" while holding, release: chosen, and the menu closes.
  await page.mouse.move(button.x, button.y);
  await page.mouse.down();
  const item = await at(menu.getByRole('menuitemradio', { name: 'Alphabetical', exact: true }));
  await page.mouse.move(item.x, item.y, { steps: 5 });
  expect(await menu.getByRole('menuitemradio', { name: 'Alphabetical', exact: true }).getAttribute('class')).toContain('hot');
  await page.mouse.up();
  await expect.poll(() => menu.count()).toBe(0);
  await expect.poll(() => rowTitles(page)).toEqual(['Apple', 'Banana']);
  expect(errors).toEqual([]);
  await context.close();
});

test('renaming a service tag in the settings moves every note with it; Escape and a refused name keep the current one', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-service-tags-'));
  await newNote(page, '# Verbs\n\n#cards/spanish');
  await page.locator('[data-tag-branch="cards"]').waitFor({ state: 'attached' });
  await page.getByRole('button', { name: 'Open settings', exact: true }).click();
  const settings = page.getByRole('dialog', { name: 'Settings' });
  await settings.getByRole('button', { name: 'Interface', exact: true }).click();
  const cards = settings.locator('[data-service-tag="cards"]');
  const templates = settings.locator('[data-service-tag="templates"]');
  expect(await cards.inputValue()).toBe('cards');

  // Escape undoes the edit and is used up by it: the dialog stays.
  await cards.fill('oops');
  await cards.press('Escape');
  expect(await cards.inputValue()).toBe('cards');
  expect(await settings.count()).toBe(1);

  // The other service tag's name is refused: the field shows the current name again.
  await cards.fill('templates');
  await cards.press('Enter');
  await expect.poll(() => cards.inputValue()).toBe('cards');

  await cards.fill('  decks ');
  await cards.press('Enter');
  await expect.poll(() => cards.inputValue()).toBe('decks');
  expect(await templates.inputValue()).toBe('templates');
  await page.keyboard.press('Escape');
  await page.locator('[data-tag-branch="decks"]').waitFor({ state: 'attached' });
  expect(await page.locator('[data-tag-branch="cards"]').count()).toBe(0);
  expect(errors).toEqual([]);
  await context.close();
});
