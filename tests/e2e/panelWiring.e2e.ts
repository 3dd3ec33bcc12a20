// How the panels hand the person on to one another: a library choice brings up the notes, an opened
// note brings up its task, the tasks arrow steps aside while the outline holds the right slot, and the
// project and group menus open and close where they should.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { useTestApp } from './support/testBuild';
import { editorText, newNote, openNote, openWorkspace } from './support/workspace';
import { addTasks, newProject, projectHeading, seedTasks, taskRow } from './support/tasks';
import { pointIn } from './support/pointer';

const app = useTestApp();

/** The notes list stands beside the note view only; the other views stay in the page, hidden, once shown. */
const shownView = async (page: Page) => ((await page.getByTestId('notes-column').count()) > 0 ? 'note' : 'other');

async function addTag(page: Page, tag: string): Promise<void> {
  const input = page.getByTestId('tag-bar').locator('input.tag-input');
  await input.fill(tag);
  await input.press('Enter');
}

test('a filter or a tag chosen in the library while the calendar or the board is shown brings up the notes it selects', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-wiring-library-'));
  try {
    await newNote(page, '# Garden\nroses');
    await addTag(page, 'home');
    await page.getByTestId('library').getByRole('treeitem').filter({ hasText: 'home' }).waitFor();
    const library = page.getByTestId('library');
    const choices: [string, () => Promise<void>, string][] = [
      ['Untagged', () => library.getByRole('button', { name: /^Untagged/ }).click(), 'Untagged'],
      ['the tag', () => library.getByRole('treeitem').filter({ hasText: 'home' }).click(), 'home'],
      ['All notes', () => library.getByRole('button', { name: /^All notes/ }).click(), 'All notes'],
    ];
    for (const view of ['Open calendar', 'Open kanban']) {
      for (const [name, choose, selected] of choices) {
        await page.getByTestId('scene-header').getByRole('button', { name: view, exact: true }).click();
        await expect.poll(() => shownView(page)).not.toBe('note');
        await choose();
        await expect.poll(async () => [view, name, await shownView(page)]).toEqual([view, name, 'note']);
        expect(await library.locator('[aria-current="true"], .selected').first().textContent()).toContain(selected);
      }
    }
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('opening a note linked to a task shows that task\'s page in the tasks column, leaving focus mode; the tasks arrow steps aside for the outline', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-wiring-linked-'));
  try {
    const panel = page.getByTestId('tasks-panel');
    await newNote(page, '# Other\nnothing linked');
    await newNote(page, '# Plan\n## Steps\ntext');
    await addTasks(page, 'Call', 'Write');
    await taskRow(page, 'Call').getByRole('button', { name: 'Open task' }).click();
    await panel.getByRole('button', { name: 'Link open note to task' }).click();
    await panel.getByRole('button', { name: 'Up one level' }).click();

    // Away from the task's page, in another note, the column hidden and focus mode on.
    await openNote(page, 'Other');
    await panel.getByRole('button', { name: 'Hide right panel' }).click();
    await expect.poll(() => page.getByTestId('tasks-column').count()).toBe(0);
    await page.getByTestId('focus-button').click();
    await page.locator('.workspace.focus').waitFor();
    // The linked note opened from global search, as the list is away in focus mode.
    await page.keyboard.press('Control+k');
    await page.locator('.global-search input').first().fill('Plan');
    await page.locator('.global-search [role="option"]').filter({ hasText: 'Plan' }).first().waitFor();
    await page.keyboard.press('Enter');
    await expect.poll(() => editorText(page)).toContain('# Plan');
    await page.getByTestId('tasks-column').waitFor();
    expect(await page.locator('.workspace.focus').count()).toBe(0);
    await expect.poll(() => panel.getByRole('button', { name: 'Unlink note' }).count()).toBe(1);
    // A note without a linked task leaves the column where it is.
    await panel.getByRole('button', { name: 'Up one level' }).click();
    await openNote(page, 'Other');
    expect(await panel.getByRole('button', { name: 'Up one level' }).count()).toBe(0);

    // With the column hidden the arrow offers it back, except while the outline holds the right slot.
    await openNote(page, 'Plan');
    const arrow = page.getByTestId('scene-header').getByRole('button', { name: 'Show right panel' });
    await panel.getByRole('button', { name: 'Hide right panel' }).click();
    await arrow.waitFor();
    await page.getByRole('button', { name: 'Outline', exact: true }).click();
    await page.getByTestId('right-slot').waitFor();
    await expect.poll(() => arrow.count()).toBe(0);
    await page.getByRole('button', { name: 'Outline', exact: true }).click();
    await expect.poll(() => page.getByTestId('right-slot').count()).toBe(0);
    await arrow.click();
    await page.getByTestId('tasks-column').waitFor();
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('a secondary click on a project\'s section opens its menu, a task row keeps its own; the group menu closes on any key or a choice', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-wiring-menus-'));
  try {
    const panel = page.getByTestId('tasks-panel');
    await newProject(page, 'Home');
    await newProject(page, 'Work');
    await projectHeading(page, 'Home').click();
    const add = panel.locator('.project-add input').first();
    await add.fill('Wash');
    await add.press('Enter');
    await taskRow(page, 'Wash').waitFor();
    const projectMenu = page.getByRole('menu', { name: 'Project name' });

    const sectionSpots: [string, () => Promise<void>][] = [
      ['the heading', () => projectHeading(page, 'Home').click({ button: 'right' })],
      ['the add row\'s margin', async () => {
        const spot = await pointIn(panel.locator('.project-add').first(), 0.01, 0.5);
        await page.mouse.click(spot.x, spot.y, { button: 'right' });
      }],
    ];
    for (const [where, press] of sectionSpots) {
      await press();
      await expect.poll(async () => [where, await projectMenu.count()]).toEqual([where, 1]);
      await page.keyboard.press('Escape');
      await expect.poll(() => projectMenu.count()).toBe(0);
    }
    // A task row of the section has its own menu.
    await taskRow(page, 'Wash').click({ button: 'right' });
    await page.waitForTimeout(100);
    expect(await projectMenu.count()).toBe(0);
    await page.keyboard.press('Escape');

    // A group over Work.
    const seam = panel.locator('.project-seam').nth(1);
    await page.mouse.move(...(Object.values(await pointIn(projectHeading(page, 'Home'))) as [number, number]));
    await seam.hover();
    await panel.getByRole('button', { name: '+ New group' }).click();
    await panel.getByPlaceholder('Group name').fill('Life');
    await panel.getByPlaceholder('Group name').press('Enter');
    const group = panel.locator('.project-group').filter({ hasText: 'Life' });
    await group.waitFor();
    const groupMenu = page.getByRole('menu', { name: 'Life' });
    const focusedItem = () => page.evaluate(() => document.activeElement?.textContent ?? '');

    for (const key of ['ArrowDown', 'x', 'Tab', 'Escape']) {
      await group.click({ button: 'right' });
      await groupMenu.waitFor();
      expect(await focusedItem()).toBe('Rename');
      await page.keyboard.press('Shift');
      expect([key, await groupMenu.count()]).toEqual([key, 1]);
      await page.keyboard.press(key);
      await expect.poll(async () => [key, await groupMenu.count()]).toEqual([key, 0]);
    }

    await group.click({ button: 'right' });
    await groupMenu.getByRole('menuitem', { name: 'Rename' }).click();
    await expect.poll(() => groupMenu.count()).toBe(0);
    await panel.getByPlaceholder('Group name').waitFor();
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('text typed into the settings keeps its "--": the service tags, the daily reminder and a space\'s new name', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-wiring-dashes-'));
  try {
    // Outside the settings the rule is on: the same typing makes a dash.
    const compose = page.locator('[data-testid="tasks-panel"] .tasks-compose');
    await compose.click();
    await page.keyboard.type('a--b');
    expect(await compose.inputValue()).toBe('a\u2014b');
    await compose.fill('');

    await page.getByRole('button', { name: 'Open settings', exact: true }).first().click();
    const settings = page.locator('.settings-dialog');
    const section = (name: string) => settings.locator('.settings-nav').getByRole('button', { name, exact: true }).click();
    const fields: [string, () => Promise<void>, string][] = [
      ['the cards tag', () => section('Interface'), '[data-service-tag="cards"]'],
      ['the templates tag', () => section('Interface'), '[data-service-tag="templates"]'],
      ['the daily reminder', () => section('Daily reminder'), '[data-testid="reminder-field"]'],
      [
        'a space name',
        async () => {
          await section('Space');
          await settings.getByRole('button', { name: 'Rename “1”' }).click();
        },
        '[role="dialog"] [role="dialog"] input',
      ],
    ];
    for (const [name, reach, selector] of fields) {
      await reach();
      const field = page.locator(selector).first();
      await field.fill('');
      await field.click();
      await page.keyboard.type('x--y');
      expect([name, await field.inputValue()]).toEqual([name, 'x--y']);
    }
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60_000);

test('a card opened on the board or in the calendar shows its own page when it has subtasks, else its parent\'s page', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-wiring-cards-'), { clock: new Date(2026, 2, 5, 10, 0) });
  try {
    const panel = page.getByTestId('tasks-panel');
    // Paint holds the subtask Brushes; Walls, on the board itself, holds Corner.
    const [paint, walls] = await seedTasks(page, [{ title: 'Paint' }, { title: 'Walls', status: 'doing', onBoard: true, due: '2026-03-05' }]);
    await seedTasks(page, [
      { title: 'Brushes', parentId: paint, status: 'doing', onBoard: true, due: '2026-03-05' },
      { title: 'Corner', parentId: walls },
    ]);
    const pageTitle = () => panel.getByLabel('Task title').inputValue();
    const cases: [string, string, string, string][] = [
      ['Open kanban', '[data-kanban-task-id]', 'Brushes', 'Paint'],
      ['Open kanban', '[data-kanban-task-id]', 'Walls', 'Walls'],
      ['Open calendar', '[data-calendar-task-id]', 'Brushes', 'Paint'],
      ['Open calendar', '[data-calendar-task-id]', 'Walls', 'Walls'],
    ];
    for (const [view, cardSelector, title, expected] of cases) {
      await page.getByRole('button', { name: view, exact: true }).click();
      await page.locator(`main ${cardSelector}`).filter({ hasText: title }).first().click();
      await expect.poll(async () => [view, title, await pageTitle().catch(() => null)]).toEqual([view, title, expected]);
      await panel.getByRole('button', { name: 'Up one level' }).click();
      await expect.poll(() => panel.getByLabel('Task title').count()).toBe(0);
    }
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);
