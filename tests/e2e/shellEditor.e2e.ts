// The note editor in the real shell, where the shipped engine handles the keys: what a person types
// into the editor's own fields must reach them whole.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { ShellHarness, TEST_SHELL_BINARY, waitFor } from './support/shell';

/** WebDriver's Control key; the null key releases it. */
const CONTROL = '\uE009';
const RELEASE = '\uE000';

let harness: ShellHarness;

beforeAll(async () => {
  harness = await ShellHarness.start(TEST_SHELL_BINARY);
});

afterAll(async () => {
  await harness?.close();
});

test('a find query typed key by key keeps every letter and selects its match', async () => {
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    await shell.click('button[aria-label="New note"]');
    await shell.type('[data-testid="note-field"]', '# Things\nfirst item\nsecond item\nthird');
    await waitFor(() => shell.execute<boolean>('return document.querySelector(".notes-scroll .note-row-title")?.textContent === "Things";'));
    await shell.type('[data-testid="note-field"]', `${CONTROL}f${RELEASE}`);
    await shell.find('.find-bar input.find-field');
    // One key at a time, as a person types, each answered by the bar before the next.
    for (const letter of 'item') {
      await shell.type('.find-bar input.find-field', letter);
      await new Promise((resolve) => setTimeout(resolve, 150));
    }
    expect(await shell.execute('return document.querySelector(".find-bar input.find-field").value;')).toBe('item');
    expect(await shell.execute('return document.activeElement?.classList.contains("find-field") ?? false;')).toBe(true);
    await waitFor(() => shell.execute<boolean>('return document.querySelector(".find-bar .find-count")?.textContent === "1/2";'));
    const selected = await shell.execute<string[]>('return [...document.querySelectorAll(".note-editor .cm-searchMatch-selected")].map((mark) => mark.textContent);');
    expect(selected).toEqual(['item']);
  });
}, 120_000);
