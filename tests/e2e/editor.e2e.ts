// The note editor driven as a person would: live preview, title following the first line, commands,
// completion, the find bar, folds, undo beside a remote change, the reading view and restarts.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { useTestApp } from './support/testBuild';
import { editorText, newNote, openNote, openWorkspace, recordOpenedAddresses, row, rowTitles } from './support/workspace';

const app = useTestApp();
const open = (profile: string) => openWorkspace(app.url, profile);

type Hook = {
  applyRemoteChange(noteId: string, index: number, text: string): Promise<void>;
  bodyListeners(noteId: string): Promise<number>;
  readNote(id: string): Promise<{ text: string }>;
};
const hook = <T>(page: Page, run: (hook: Hook, arg: string) => Promise<T>, arg = ''): Promise<T> =>
  page.evaluate(
    ([source, value]) => {
      const fn = new Function('hook', 'arg', `return (${source})(hook, arg);`) as (hook: unknown, arg: string) => Promise<unknown>;
      return fn((window as unknown as { __zekuTest: unknown }).__zekuTest, value);
    },
    [run.toString(), arg] as const,
  ) as Promise<T>;

const openNoteId = (page: Page) => page.locator('.note-pane').getAttribute('data-note-id') as Promise<string>;
const content = (page: Page) => page.locator('.note-editor .cm-content');
/** The text of one drawn line of the editor, as the reader sees it. */
const shownLine = (page: Page, index: number) => content(page).locator('.cm-line').nth(index).innerText();

test('typed Markdown is previewed, names the note, and comes back byte for byte after a restart', async () => {
  const profile = app.newProfile('zeku-editor-');
  let { context, page, errors } = await open(profile);
  const expected =
    '# Заметки 📝 Қазақ тілі: әңғүұқөһі\n' +
    'Some **bold** and a [link](https://example.org) and `code`\n' +
    '- one\n' +
    '- two\n' +
    '- [ ] task\n' +
    '```js\n' +
    'let i = 0; i--;\n' +
    '```\n' +
    'end 👩‍👩‍👧 ё';
  try {
    await page.getByRole('button', { name: 'New note', exact: true }).click();
    const field = page.getByTestId('note-field');
    await field.waitFor();
    await expect.poll(() => field.evaluate((el) => el === document.activeElement || el.contains(document.activeElement))).toBe(true);
    const type = (text: string) => page.keyboard.type(text);
    const enter = () => page.keyboard.press('Enter');
    await page.keyboard.insertText('# Заметки 📝 Қазақ тілі: әңғүұқөһі');
    await enter();
    await type('Some **bold** and a [link](https://example.org) and `code`');
    await enter();
    // The first line is now inactive: the heading reads without its marks.
    await expect.poll(() => shownLine(page, 0)).toBe('Заметки 📝 Қазақ тілі: әңғүұқөһі');
    await expect.poll(() => rowTitles(page)).toEqual(['Заметки 📝 Қазақ тілі: әңғүұқөһі']);
    await expect.poll(() => shownLine(page, 1)).toBe('Some bold and a link and code');
    await type('- one');
    await enter();
    await type('two');
    await enter();
    // Enter on the empty item ends the list: the marker goes, the line stays for what comes next.
    await enter();
    await type('- [ ] task');
    await enter();
    await enter();
    await type('```js');
    await enter();
    await type('let i = 0; i--;');
    await enter();
    await type('```');
    await enter();
    await page.keyboard.insertText('end 👩‍👩‍👧 ё');
    await expect.poll(() => editorText(page)).toBe(expected);
    // The task marker is drawn as a checkbox, the code as one box with a copy button.
    expect(await content(page).locator('input.cm-task-checkbox').count()).toBe(1);
    expect(await content(page).locator('.cm-live-code').count()).toBe(3);
    expect(await content(page).locator('.cm-live-copy').count()).toBe(1);
    expect(errors).toEqual([]);
    await page.waitForTimeout(800);
  } finally {
    await context.close();
  }

  ({ context, page, errors } = await open(profile));
  try {
    await row(page, 'Заметки 📝 Қазақ тілі: әңғүұқөһі').click();
    await expect.poll(() => editorText(page)).toBe(expected);
    const id = await openNoteId(page);
    const stored = await hook(page, (h, noteId) => h.readNote(noteId), id);
    expect(stored.text).toBe(expected);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 120_000);

test('"[[" completes a link to an existing note, and a click on a missing link creates that note once', async () => {
  const { context, page, errors } = await open(app.newProfile('zeku-editor-links-'));
  try {
    await newNote(page, '# Target page\nbody');
    await newNote(page, '# Source\n');
    await page.getByTestId('note-field').press('Control+End');
    await page.keyboard.type('see [[Tar');
    const option = page.locator('.cm-tooltip-autocomplete [role="option"]', { hasText: 'Target page' });
    await option.waitFor();
    // The list takes Enter only after a short moment, so a fast typist's Enter still makes a new line.
    await page.waitForTimeout(150);
    await page.keyboard.press('Enter');
    await expect.poll(() => editorText(page)).toBe('# Source\nsee [[Target page]]');
    await page.keyboard.type(' and [[Missing one]] end');
    // The caret leaves the line, which now reads as links.
    await page.keyboard.press('Control+Home');
    await expect.poll(() => content(page).locator('.cm-line').nth(1).innerText()).toBe('see Target page and Missing one end');
    const missing = content(page).locator('.cm-wiki-link[data-wiki-target="Missing one"]');
    await missing.dblclick({ modifiers: ['Control'] });
    await expect.poll(() => editorText(page)).toBe('# Missing one\n');
    await page.waitForTimeout(500);
    expect((await rowTitles(page)).filter((title) => title === 'Missing one')).toHaveLength(1);
    // Back in the source, the existing one opens the same way.
    await openNote(page, 'Source');
    await content(page).locator('.cm-wiki-link[data-wiki-target="Target page"]').click({ modifiers: ['Control'] });
    await expect.poll(() => editorText(page)).toBe('# Target page\nbody');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

async function selectLine(page: Page, index: number): Promise<void> {
  await page.getByTestId('note-field').press('Control+Home');
  for (let i = 0; i < index; i++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Home');
  await page.keyboard.press('Shift+End');
}

async function fromMenu(page: Page, ...names: string[]): Promise<void> {
  // A right click inside the selection keeps it.
  const box = await page.evaluate(() => {
    const rect = getSelection()!.getRangeAt(0).getBoundingClientRect();
    return { x: rect.x, y: rect.y, height: rect.height };
  });
  await page.mouse.click(box.x + 2, box.y + box.height / 2, { button: 'right' });
  await page.getByRole('menu', { name: 'Editing' }).waitFor();
  for (const name of names) {
    const item = page.getByRole('menuitem', { name, exact: true });
    await item.hover();
    await item.click();
  }
}

test('the editing commands act on the selection from keys and the context menu', async () => {
  const { context, page, errors } = await open(app.newProfile('zeku-editor-commands-'));
  try {
    await newNote(page, '# Commands\nword\nalpha\nbeta');
    const keyed: [string, string][] = [
      ['Control+b', '**word**'],
      ['Control+b', 'word'],
      ['Control+i', '*word*'],
      ['Control+i', 'word'],
      ['Control+Shift+x', '~~word~~'],
      ['Control+Shift+x', 'word'],
      ['Control+e', '`word`'],
      ['Control+e', 'word'],
    ];
    await selectLine(page, 1);
    for (const [key, line] of keyed) {
      await page.keyboard.press(key);
      await expect.poll(async () => (await editorText(page))?.split('\n')[1]).toBe(line);
    }
    // Two lines: tasks and back, a list, indented and back.
    await selectLine(page, 2);
    await page.keyboard.press('Shift+ArrowDown');
    await page.keyboard.press('Shift+End');
    const steps: [string, string][] = [
      ['Control+Shift+l', '- [ ] alpha\n- [ ] beta'],
      ['Control+Shift+l', 'alpha\nbeta'],
      ['Control+Shift+8', '- alpha\n- beta'],
      ['Tab', '  - alpha\n  - beta'],
      ['Shift+Tab', '- alpha\n- beta'],
      ['Control+Shift+8', 'alpha\nbeta'],
    ];
    for (const [key, lines] of steps) {
      await page.keyboard.press(key);
      await expect.poll(async () => (await editorText(page))?.split('\n').slice(2).join('\n')).toBe(lines);
    }
    // The context menu: heading levels, a link around the selection, bold, select all.
    await selectLine(page, 1);
    await fromMenu(page, 'Heading', 'Heading 2');
    await expect.poll(async () => (await editorText(page))?.split('\n')[1]).toBe('## word');
    await fromMenu(page, 'Heading', 'Plain text');
    await expect.poll(async () => (await editorText(page))?.split('\n')[1]).toBe('word');
    await selectLine(page, 1);
    await fromMenu(page, 'Insert link');
    await page.keyboard.type('https://example.org');
    await expect.poll(async () => (await editorText(page))?.split('\n')[1]).toBe('[word](https://example.org)');
    await selectLine(page, 2);
    await fromMenu(page, 'Checkbox');
    await expect.poll(async () => (await editorText(page))?.split('\n')[2]).toBe('- [ ] alpha');
    await fromMenu(page, 'Select all');
    await page.keyboard.press('Control+b');
    await expect.poll(() => editorText(page)).toBe('**# Commands\n[word](https://example.org)\n- [ ] alpha\nbeta**');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('the find bar counts past 1,000 matches, says nothing for a broken expression, and folds survive a restart', async () => {
  const profile = app.newProfile('zeku-editor-find-');
  let { context, page, errors } = await open(profile);
  try {
    await newNote(page, `# Many\n${'x '.repeat(1500)}\n## Part\nhidden text\n# Next\nend`);
    await page.getByTestId('note-field').press('Control+Home');
    await page.keyboard.press('Control+f');
    const field = page.getByRole('searchbox', { name: 'Find' });
    await field.waitFor();
    await page.keyboard.type('x');
    const count = page.locator('.find-bar .find-count');
    await expect.poll(() => count.textContent()).toBe('1/1000+');
    await page.getByRole('button', { name: 'Regular expression' }).click();
    await field.fill('x (');
    await expect.poll(() => count.textContent()).toBe('');
    await field.fill('no such');
    await expect.poll(() => count.textContent()).toBe('Nothing found');
    expect(await count.getAttribute('class')).toContain('find-count-none');
    await field.press('Escape');
    await expect.poll(() => page.locator('.find-bar').count()).toBe(0);

    // Fold the section under "## Part", brought into view first.
    await page.getByTestId('note-field').press('Control+End');
    const head = content(page).locator('.cm-fold-head', { hasText: 'Part' });
    await head.hover();
    await head.getByRole('button', { name: 'Fold' }).click();
    await expect.poll(() => content(page).locator('.cm-fold-mark').count()).toBe(1);
    await expect.poll(() => content(page).innerText()).not.toContain('hidden text');
    await page.waitForTimeout(600);
  } finally {
    await context.close();
  }
  ({ context, page, errors } = await open(profile));
  try {
    await openNote(page, 'Many');
    // The section lies below a long line: bring it into view, where folds are drawn.
    await page.getByTestId('note-field').press('Control+End');
    await expect.poll(() => content(page).locator('.cm-fold-mark').count()).toBe(1);
    expect(await content(page).innerText()).not.toContain('hidden text');
    await content(page).getByRole('button', { name: 'Unfold' }).click();
    await expect.poll(() => content(page).innerText()).toContain('hidden text');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('a find query typed key by key keeps every letter and selects its first match', async () => {
  const { context, page, errors } = await open(app.newProfile('zeku-editor-find-typed-'));
  try {
    await newNote(page, '# Things\nfirst item\nsecond item\nthird');
    await page.getByTestId('note-field').press('Control+Home');
    await page.keyboard.press('Control+f');
    const field = page.getByRole('searchbox', { name: 'Find' });
    await field.waitFor();
    // Typed for real, with a pause after each key in which the bar answers it.
    await page.keyboard.type('item', { delay: 120 });
    expect(await field.inputValue()).toBe('item');
    await expect.poll(() => page.locator('.find-bar .find-count').textContent()).toBe('1/2');
    await expect.poll(() => content(page).locator('.cm-searchMatch-selected').allInnerTexts()).toEqual(['item']);
    expect(await content(page).locator('.cm-searchMatch').count()).toBe(2);
    // The next match is the one in the third line, and the query is still whole.
    await field.press('Enter');
    await expect.poll(() => page.locator('.find-bar .find-count').textContent()).toBe('2/2');
    expect(await field.inputValue()).toBe('item');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60_000);

test('a remote change while typing survives, undo leaves it in place, and closed editors leave no listeners behind', async () => {
  const { context, page, errors } = await open(app.newProfile('zeku-editor-remote-'));
  try {
    await newNote(page, '# Other\n');
    await newNote(page, '# Shared\nstart');
    // Past the undo manager's grouping of edits (500 ms), so the note's first text is a step of its own.
    await page.waitForTimeout(700);
    const id = await openNoteId(page);
    await page.getByTestId('note-field').press('Control+End');
    await page.keyboard.type(' mine');
    await hook(page, (h, noteId) => h.applyRemoteChange(noteId, 9, 'THEIRS '), id);
    await page.keyboard.type(' more');
    await expect.poll(() => editorText(page)).toBe('# Shared\nTHEIRS start mine more');
    await page.keyboard.press('Control+z');
    await expect.poll(() => editorText(page)).toBe('# Shared\nTHEIRS start');
    // The text typed into the new note goes too; the remote words stay.
    await page.keyboard.press('Control+z');
    await expect.poll(() => editorText(page)).toBe('THEIRS ');
    await page.keyboard.press('Control+y');
    await page.keyboard.press('Control+y');
    await expect.poll(() => editorText(page)).toBe('# Shared\nTHEIRS start mine more');

    // Opening and closing the note again and again leaves the body with as many listeners as once.
    const once = await hook(page, (h, noteId) => h.bodyListeners(noteId), id);
    for (let i = 0; i < 4; i++) {
      await openNote(page, 'Other');
      await openNote(page, 'Shared');
    }
    expect(await hook(page, (h, noteId) => h.bodyListeners(noteId), id)).toBe(once);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('links open outside the window from the reading view and live preview; the reading view ticks boxes and opens notes', async () => {
  const { context, page, errors } = await open(app.newProfile('zeku-editor-reading-'));
  try {
    await newNote(page, '# Elsewhere\n');
    await newNote(page, '# Reader\n[site](https://example.org/page) and [bad](javascript:alert(1))\n- [ ] task\nsee [[Elsewhere]]\n```\ncode line\n```\n');
    const home = page.url();
    // What the page hands to the system's browser (in the shell, the opener command) is recorded.
    const opened = await recordOpenedAddresses(page);
    // Live preview: Ctrl+click on the label opens the address outside.
    await page.getByTestId('note-field').press('Control+End');
    await content(page).getByText('site', { exact: true }).click({ modifiers: ['Control'] });
    await expect.poll(opened).toEqual(['https://example.org/page']);

    await page.getByTestId('reading-mode').click();
    const reading = page.getByTestId('note-reading');
    await reading.waitFor();
    await reading.getByRole('link', { name: 'site' }).click();
    await expect.poll(opened).toEqual(['https://example.org/page', 'https://example.org/page']);
    // A refused address is no link at all, and nothing navigates the window or opens another.
    expect(await reading.locator('a[href^="javascript"]').count()).toBe(0);
    expect(page.url()).toBe(home);
    expect(context.pages()).toHaveLength(1);

    await reading.locator('input.md-task-checkbox').click();
    await expect.poll(async () => (await hook(page, (h, noteId) => h.readNote(noteId), await openNoteId(page))).text).toContain('- [x] task');
    await expect.poll(() => reading.locator('input.md-task-checkbox').isChecked()).toBe(true);
    expect(await reading.locator('pre .code-copy').textContent()).toBe('Copy');
    await reading.getByRole('link', { name: 'Elsewhere' }).click();
    await expect.poll(() => reading.locator('h1').textContent()).toBe('Elsewhere');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);
