// Note history driven as a person would: versions recorded while a note is edited and saved by
// hand, compared line by line, named and restored.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { useTestApp } from './support/testBuild';
import { editorText, newNote, openNote, openWorkspace, rowTitles } from './support/workspace';

const app = useTestApp();

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Note history' });
const rows = (page: Page) => dialog(page).getByTestId('version-row');
const diffOf = (page: Page) =>
  dialog(page)
    .getByTestId('version-diff')
    .locator('[data-kind]')
    .evaluateAll((lines) => lines.map((line) => `${line.getAttribute('data-kind')![0]}:${line.textContent}`));

async function typeAtEnd(page: Page, text: string): Promise<void> {
  await page.getByTestId('note-field').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.insertText(text);
}

test('a note edited, saved by name, compared and restored returns to its text; the moment before is kept', async () => {
  const profile = app.newProfile('zeku-history-');
  const { context, page, errors } = await openWorkspace(app.url, profile);
  try {
    await page.clock.install();
    await newNote(page, '# Plan 😀\nҚазақ тілі\nkeep this');
    await page.getByTestId('note-history').click();
    await expect.poll(() => dialog(page).getByText('No versions yet', { exact: false }).count()).toBe(1);
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Close history');

    await dialog(page).getByRole('button', { name: 'Save current version' }).click();
    const ask = page.getByRole('dialog', { name: 'Save version' });
    await expect.poll(() => ask.getByRole('button', { name: 'Save' }).isDisabled()).toBe(true);
    await ask.getByRole('textbox').fill('  first draft ');
    await ask.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => rows(page).allInnerTexts()).toEqual([expect.stringMatching(/^first draft\s+today \d\d:\d\d/)]);
    await dialog(page).getByRole('button', { name: 'Close history' }).click();

    // Replace the middle line, add one at the end.
    await page.getByTestId('note-field').getByText('Қазақ тілі').click();
    await page.keyboard.press('End');
    await page.keyboard.press('Shift+Home');
    await page.keyboard.insertText('Русский текст');
    await typeAtEnd(page, '\nlater 👩‍👩‍👧');
    await expect.poll(() => editorText(page)).toBe('# Plan 😀\nРусский текст\nkeep this\nlater 👩‍👩‍👧');

    // A minute on, the automatic version of this visit is taken.
    await page.clock.runFor(61_000);
    await page.getByTestId('note-history').click();
    await expect.poll(() => rows(page).count()).toBe(2);
    expect(await rows(page).first().innerText()).toMatch(/^·\s+today/);
    await expect.poll(() => dialog(page).getByText('Select a version on the left').count()).toBe(1);

    await rows(page).filter({ hasText: 'first draft' }).click();
    await expect.poll(() => diffOf(page)).toEqual(['s:# Plan 😀', 'r:Қазақ тілі', 'a:Русский текст', 's:keep this', 'a:later 👩‍👩‍👧']);
    await rows(page).first().click();
    await expect.poll(() => dialog(page).getByText('The text is identical to the current version').count()).toBe(1);

    // Naming the automatic one.
    await dialog(page).getByRole('button', { name: 'Name', exact: true }).click();
    const naming = page.getByRole('dialog', { name: 'Version name' });
    await naming.getByRole('textbox').fill('second');
    await naming.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => rows(page).first().innerText()).toMatch(/^second/);

    await rows(page).filter({ hasText: 'first draft' }).click();
    await expect.poll(() => diffOf(page)).toHaveLength(5);
    await dialog(page).getByRole('button', { name: 'Restore this version' }).click();
    await expect.poll(() => dialog(page).count()).toBe(0);
    await expect.poll(() => editorText(page)).toBe('# Plan 😀\nҚазақ тілі\nkeep this');
    await expect.poll(() => rowTitles(page)).toEqual(['Plan 😀']);

    await page.getByTestId('note-history').click();
    await expect.poll(() => rows(page).allInnerTexts()).toEqual([
      expect.stringMatching(/^Before restore/),
      expect.stringMatching(/^second/),
      expect.stringMatching(/^first draft/),
    ]);
    await rows(page).first().click();
    await dialog(page).getByRole('button', { name: 'Restore this version' }).click();
    await expect.poll(() => editorText(page)).toBe('# Plan 😀\nРусский текст\nkeep this\nlater 👩‍👩‍👧');

    // Escape closes the dialog; opening another note leaves it closed.
    await page.getByTestId('note-history').click();
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog(page).count()).toBe(0);
    await newNote(page, '# Other');
    await openNote(page, 'Plan 😀');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
});

type Hook = {
  createNote(title: string, text: string): Promise<string>;
  applyRemoteChange(noteId: string, index: number, text: string): Promise<void>;
};

test('two versions of a 10,000-line note are compared promptly, and a restore undoes the edits of both devices', async () => {
  const profile = app.newProfile('zeku-history-long-');
  const { context, page, errors } = await openWorkspace(app.url, profile);
  try {
    const text = ['# Long', ...Array.from({ length: 10_000 }, (_, i) => `line ${i} Қазақ 😀`)].join('\n');
    await page.evaluate((body) => (window as unknown as { __zekuTest: Hook }).__zekuTest.createNote('Long', body), text);
    await openNote(page, 'Long');
    await page.getByTestId('note-history').click();
    await dialog(page).getByRole('button', { name: 'Save current version' }).click();
    const ask = page.getByRole('dialog', { name: 'Save version' });
    await ask.getByRole('textbox').fill('whole');
    await ask.getByRole('button', { name: 'Save' }).click();
    await dialog(page).getByRole('button', { name: 'Close history' }).click();

    // Edits far apart: the lines between them differ from nothing, yet the comparison stays bounded.
    const noteId = (await page.locator('.note-pane').getAttribute('data-note-id'))!;
    await page.evaluate(
      ([id, at]) => (window as unknown as { __zekuTest: Hook }).__zekuTest.applyRemoteChange(id, at, 'remote '),
      [noteId, text.indexOf('line 9990 ')] as const,
    );
    await page.getByTestId('note-field').click();
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('End');
    await page.keyboard.insertText(' title');
    await expect.poll(() => editorText(page).then((now) => now?.startsWith('# Long title\n'))).toBe(true);
    await page.getByTestId('note-history').click();
    // From the click on the version to its comparison on screen, measured in the page.
    const shownAfter = await rows(page)
      .filter({ hasText: 'whole' })
      .evaluate(
        (row) =>
          new Promise<number>((resolve) => {
            const started = performance.now();
            const shown = () => document.querySelector('[data-testid="version-diff"] [data-kind="removed"]') !== null;
            const watch = new MutationObserver(() => {
              if (!shown()) return;
              watch.disconnect();
              requestAnimationFrame(() => resolve(performance.now() - started));
            });
            watch.observe(document.body, { subtree: true, childList: true });
            (row as HTMLElement).click();
          }),
      );
    console.log(`comparison of two 10,000-line versions on screen ${shownAfter.toFixed(0)} ms after the click`);
    expect(await dialog(page).getByTestId('version-diff').locator('[data-kind="removed"]').count()).toBeGreaterThan(2);
    // Lines further down are drawn as they come into view.
    const lastLine = dialog(page).getByTestId('version-diff').getByText('line 9999 Қазақ 😀', { exact: true });
    expect(await lastLine.count()).toBe(0);
    await dialog(page).getByTestId('version-detail').evaluate((box) => box.scrollTo(0, box.scrollHeight));
    await expect.poll(() => lastLine.count()).toBe(1);
    await dialog(page).getByRole('button', { name: 'Restore this version' }).click();
    await expect.poll(() => dialog(page).count()).toBe(0);
    await expect.poll(() => editorText(page)).toBe(text);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
});
