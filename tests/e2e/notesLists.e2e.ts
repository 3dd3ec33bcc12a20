// The notes list, tag bar, library, global search and backlinks driven as a person would, then a
// restart of the browser on the same profile.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { useTestApp } from './support/testBuild';
import { editorText, newNote, openNote, openWorkspace, row, rowTitles } from './support/workspace';

const app = useTestApp();
const open = (profile: string) => openWorkspace(app.url, profile);

async function addTag(page: Page, tag: string): Promise<void> {
  const input = page.getByTestId('tag-bar').locator('input.tag-input');
  await input.fill(tag);
  await input.press('Enter');
}

async function chooseOrder(page: Page, order: string): Promise<void> {
  await page.getByRole('button', { name: 'Note order' }).click();
  await page.getByRole('menuitemradio', { name: order }).click();
}

test('notes are written, tagged, filtered, sorted, pinned, searched and linked, and all of it survives a restart', async () => {
  const profile = app.newProfile('zeku-lists-');
  let { context, page, errors } = await open(profile);
  try {
    await expect.poll(() => page.locator('.list-empty').textContent()).toBe('Nothing here yet. Create your first note.');
    await newNote(page, '# Beta\nbudget for the garden');
    await newNote(page, '# Alpha\nSee [[Beta]] about the garden plan');
    await newNote(page, '# Gamma 2\nplan for later');

    // Tags from the tag bar: typed, suggested, refused when too deep.
    await openNote(page, 'Alpha');
    await addTag(page, ' work//zeku/ ');
    await expect.poll(() => page.getByTestId('tag-bar').locator('.tag-chip').allTextContents()).toEqual(['work/zeku×']);
    const input = page.getByTestId('tag-bar').locator('input.tag-input');
    await input.fill('a/b/c');
    await input.press('Enter');
    expect(await input.inputValue()).toBe('a/b/c');
    expect(await input.evaluate((el: HTMLInputElement) => el.validationMessage)).toMatch(/2|two/);
    await input.fill('');
    await openNote(page, 'Beta');
    const betaInput = page.getByTestId('tag-bar').locator('input.tag-input');
    await betaInput.fill('zek');
    await expect.poll(() => page.locator('.tag-suggestions [role="option"]').allTextContents()).toEqual(['work/zeku']);
    // Tab completes without adding; the path is then cut back to its parent and added.
    await betaInput.press('Tab');
    expect(await betaInput.inputValue()).toBe('work/zeku');
    await betaInput.fill('work');
    await betaInput.press('Enter');
    await expect.poll(() => page.getByTestId('tag-bar').locator('.tag-chip').allTextContents()).toEqual(['work×']);
    // Beta is edited last, so "Recently edited" puts it first.
    await page.getByTestId('note-field').press('Control+End');
    await page.getByTestId('note-field').type(' and seeds');

    // The three orders.
    await chooseOrder(page, 'Alphabetical');
    await expect.poll(() => rowTitles(page)).toEqual(['Alpha', 'Beta', 'Gamma 2']);
    await chooseOrder(page, 'Recently created');
    await expect.poll(() => rowTitles(page)).toEqual(['Gamma 2', 'Alpha', 'Beta']);
    await chooseOrder(page, 'Recently edited');
    expect((await rowTitles(page))[0]).toBe('Beta');
    expect(await page.getByRole('button', { name: 'Note order' }).getAttribute('title')).toBe('Order: recently edited');

    // Pinning from the row menu puts the note first in every order.
    await row(page, 'Gamma 2').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Pin', exact: true }).click();
    await expect.poll(() => rowTitles(page)).toEqual(['Gamma 2', 'Beta', 'Alpha']);
    await chooseOrder(page, 'Alphabetical');
    await expect.poll(() => rowTitles(page)).toEqual(['Gamma 2', 'Alpha', 'Beta']);
    await expect.poll(() => page.locator('.notes-scroll .note-row.last-pinned .note-row-title').textContent()).toBe('Gamma 2');

    // Filtering by a tag of the library includes the tags under it.
    await page.getByRole('treeitem', { name: /work/ }).click();
    await expect.poll(() => rowTitles(page)).toEqual(['Alpha', 'Beta']);
    await expect.poll(() => page.getByRole('treeitem', { name: /zeku/ }).count()).toBe(1);

    // In-place search stays inside the filter and shows snippets.
    const search = page.locator('.notes-list-header input[type="search"]');
    await search.fill('plan');
    await expect.poll(() => rowTitles(page)).toEqual(['Alpha']);
    expect(await page.locator('.notes-scroll .note-row-detail').first().textContent()).toContain('garden plan');
    await page.getByRole('button', { name: 'All notes' }).click();
    await expect.poll(() => rowTitles(page)).toEqual(['Gamma 2', 'Alpha']);
    await search.fill('');
    await page.getByRole('treeitem', { name: /work/ }).first().click();

    // Global search with Ctrl+K, then the backlink back to the linking note.
    await page.keyboard.press('Control+k');
    const dialog = page.getByRole('dialog', { name: 'Search Zeku' });
    await dialog.waitFor();
    await page.keyboard.type('beta');
    await expect.poll(() => dialog.locator('[role="option"] .result-title').allTextContents()).toEqual(['Beta', 'Alpha']);
    await page.keyboard.press('Enter');
    await expect.poll(() => dialog.count()).toBe(0);
    await expect.poll(() => editorText(page)).toContain('# Beta');
    const backlink = page.getByTestId('backlinks').getByRole('button', { name: 'Open note “Alpha”' });
    await backlink.click();
    await expect.poll(() => editorText(page)).toContain('# Alpha');

    // Renaming the filtered tag in the library: the filter follows and the list keeps its notes.
    await page.getByRole('treeitem', { name: /work/ }).first().click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Rename' }).click();
    const rename = page.locator('input.tag-rename');
    await rename.fill('jobs');
    await rename.press('Enter');
    await expect.poll(() => page.locator('.tag-tree-row.selected .tag-name').textContent()).toBe('jobs');
    await expect.poll(() => rowTitles(page)).toEqual(['Alpha', 'Beta']);
    await openNote(page, 'Alpha');
    await expect.poll(() => page.getByTestId('tag-bar').locator('.tag-chip').allTextContents()).toEqual(['jobs/zeku×']);

    // A column choice: the library hidden.
    await page.getByRole('button', { name: 'Hide left panel' }).click();
    await expect.poll(() => page.getByTestId('library').count()).toBe(0);
    expect(errors).toEqual([]);
    // Writes are persisted as they happen; give the last ones a moment to commit.
    await page.waitForTimeout(1000);
  } finally {
    await context.close();
  }

  ({ context, page, errors } = await open(profile));
  try {
    await expect.poll(() => rowTitles(page)).toEqual(['Gamma 2', 'Alpha', 'Beta']);
    expect(await page.getByRole('button', { name: 'Note order' }).getAttribute('title')).toBe('Order: alphabetical');
    expect(await page.getByTestId('library').count()).toBe(0);
    await page.getByRole('button', { name: 'Show left panel' }).click();
    await page.getByRole('treeitem', { name: /jobs/ }).click();
    await expect.poll(() => rowTitles(page)).toEqual(['Alpha', 'Beta']);
    await openNote(page, 'Beta');
    await expect.poll(() => page.getByTestId('backlinks').getByRole('button').allTextContents()).toEqual(['↙ Alpha']);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 120_000);

test('a tag branch moves by dragging, a reserved root stays, deleting the filtered tag shows all notes, and notes are dragged to the trash and back', async () => {
  const { context, page, errors } = await open(app.newProfile('zeku-lists-tags-'));
  try {
    await newNote(page, '# Plan\ntext');
    await addTag(page, 'work/zeku');
    await expect.poll(() => page.getByRole('treeitem', { name: /work/ }).count()).toBe(1);
    await page.getByTestId('library').getByRole('button', { name: 'Expand all branches' }).click();
    const branch = page.locator('[data-tag-branch="work/zeku"]');
    await branch.dragTo(page.locator('[data-tag-root]'));
    await expect.poll(() => page.getByTestId('tag-bar').locator('.tag-chip').allTextContents()).toEqual(['zeku×']);
    // A reserved root is not moved under another tag.
    await page.locator('[data-tag-branch="templates"]').dragTo(page.locator('[data-tag-branch="zeku"]'));
    await expect.poll(() => page.locator('[data-tag-branch="templates"]').getAttribute('aria-level')).toBe('1');
    // Renaming turns a slash into a space.
    await page.locator('[data-tag-branch="zeku"]').focus();
    await page.keyboard.press('F2');
    await page.locator('input.tag-rename').fill('big/plan');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByTestId('tag-bar').locator('.tag-chip').allTextContents()).toEqual(['big plan×']);
    await page.locator('[data-tag-branch="big plan"]').click();
    await expect.poll(() => rowTitles(page)).toEqual(['Plan']);
    await page.locator('[data-tag-branch="big plan"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Delete tag' }).click();
    await expect.poll(() => page.locator('.filter-row.selected .filter-name').textContent()).toBe('All notes');
    await expect.poll(() => page.getByTestId('tag-bar').locator('.tag-chip').count()).toBe(0);
    // A note dragged to the trash leaves the list and the pane; dragged from there onto "All notes" it is back.
    await row(page, 'Plan').dragTo(page.locator('[data-note-drop="trash"]'));
    await expect.poll(() => rowTitles(page)).toEqual([]);
    await expect.poll(() => page.getByTestId('note-field').count()).toBe(0);
    await page.locator('[data-note-drop="trash"]').click();
    await expect.poll(() => rowTitles(page)).toEqual(['Plan']);
    await row(page, 'Plan').dragTo(page.locator('[data-note-drop="all"]'));
    await expect.poll(() => rowTitles(page)).toEqual([]);
    await page.locator('[data-note-drop="all"]').click();
    await expect.poll(() => rowTitles(page)).toEqual(['Plan']);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60_000);

test('a search snippet starts after the note title and its heading mark, in the notes list and in global search', async () => {
  const { context, page, errors } = await open(app.newProfile('zeku-snippet-'));
  try {
    await newNote(page, '# Apple pie\n\nBody of the pie');
    await newNote(page, '# Pear\nNo fruit here');
    await page.locator('.notes-list-header input[type="search"]').fill('apple');
    await expect.poll(() => rowTitles(page)).toEqual(['Apple pie']);
    await expect.poll(() => page.locator('.notes-scroll .note-row-detail').first().textContent()).toBe('Body of the pie');

    await page.keyboard.press('Control+k');
    const dialog = page.getByRole('dialog', { name: 'Search Zeku' });
    await dialog.waitFor();
    await page.keyboard.type('apple');
    const result = dialog.locator('[role="option"]').filter({ has: page.locator('.result-title', { hasText: 'Apple pie' }) });
    await expect.poll(() => result.locator('.result-detail').textContent()).toBe('Body of the pie');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60_000);
