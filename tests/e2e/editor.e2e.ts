// The note editor driven as a person would: live preview, title following the first line, commands,
// completion, the find bar, folds, undo beside a remote change, the reading view and restarts.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { useTestApp } from './support/testBuild';
import { editorText, newNote, openNote, openWorkspace, row, rowTitles } from './support/workspace';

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
