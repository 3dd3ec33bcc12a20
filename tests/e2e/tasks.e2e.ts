// The task column driven with real pointer input: nesting and reordering by dragging, refused
// moves, ticking, in-place search, the cycle dialog, projects and groups, archive and trash.
import { expect, test } from 'vitest';
import { useTestApp } from './support/testBuild';
import { newNote, openTouchWorkspace, openWorkspace } from './support/workspace';
import { mouseDrag, pointIn } from './support/pointer';
import { addTasks, newProject, projectHeading, storedTask, taskRow, treeShape } from './support/tasks';

const app = useTestApp();

test('a task nests on a row\'s middle and reorders on its upper and lower part; refused moves change nothing; a ticked subtask shows on its parent', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-tasks-tree-'));
  try {
    await addTasks(page, 'Alpha', 'Beta', 'Gamma', 'Loop');
    expect(await treeShape(page)).toEqual(['0 Alpha', '0 Beta', '0 Gamma', '0 Loop']);

    // The middle of a row nests; the parent opens.
    await mouseDrag(page, await pointIn(taskRow(page, 'Gamma'), 0.5, 0.3), await pointIn(taskRow(page, 'Alpha'), 0.5, 0.3));
    await expect.poll(() => treeShape(page)).toEqual(['0 Alpha', '1 Gamma', '0 Beta', '0 Loop']);
    // The upper part puts it before, the lower part after.
    await mouseDrag(page, await pointIn(taskRow(page, 'Beta'), 0.5, 0.3), await pointIn(taskRow(page, 'Alpha'), 0.1, 0.3));
    await expect.poll(() => treeShape(page)).toEqual(['0 Beta', '0 Alpha', '1 Gamma', '0 Loop']);
    await mouseDrag(page, await pointIn(taskRow(page, 'Beta'), 0.5, 0.3), await pointIn(taskRow(page, 'Loop'), 0.9, 0.3));
    await expect.poll(() => treeShape(page)).toEqual(['0 Alpha', '1 Gamma', '0 Loop', '0 Beta']);

    // Into its own branch: refused, nothing moves.
    await mouseDrag(page, await pointIn(taskRow(page, 'Alpha'), 0.5, 0.3), await pointIn(taskRow(page, 'Gamma'), 0.5, 0.3));
    await page.waitForTimeout(200);
    expect(await treeShape(page)).toEqual(['0 Alpha', '1 Gamma', '0 Loop', '0 Beta']);

    // Into a cycle: refused too.
    await taskRow(page, 'Loop').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Add iterations' }).click();
    await page.getByRole('spinbutton').fill('2');
    await page.getByRole('button', { name: 'Make it' }).click();
    await expect.poll(() => taskRow(page, 'Loop').locator('.task-progress').textContent()).toBe('0/2');
    await mouseDrag(page, await pointIn(taskRow(page, 'Beta'), 0.5, 0.3), await pointIn(taskRow(page, 'Loop'), 0.5, 0.3));
    await page.waitForTimeout(200);
    await taskRow(page, 'Loop').locator('.disclosure').click();
    expect(await treeShape(page)).toEqual(['0 Alpha', '1 Gamma', '0 Loop', '1 Set 1', '1 Set 2', '0 Beta']);

    // Ticking the subtask: the parent counts it, the subtask shows when it was finished.
    await taskRow(page, 'Gamma').getByRole('checkbox').check();
    await expect.poll(() => taskRow(page, 'Alpha').locator('.task-progress').textContent()).toBe('1/1');
    const now = new Date();
    const today = `${now.getFullYear()}.${String(now.getMonth() + 1).padStart(2, '0')}.${String(now.getDate()).padStart(2, '0')}`;
    const stamp = taskRow(page, 'Gamma').locator('.completion-stamp');
    expect(await stamp.textContent()).toBe(today);
    await stamp.click();
    expect(await stamp.textContent()).toMatch(new RegExp(`^${today.replace(/\./g, '\\.')} \\d\\d:\\d\\d$`));
    // The press on the stamp neither opened a page nor folded the branch.
    expect(await treeShape(page)).toContain('1 Gamma');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('searching finds a word deep in a collapsed branch with its path dimmed and open; leaving the search restores the earlier expansion; the cycle dialog keeps its limits', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-tasks-search-'));
  try {
    const panel = page.getByTestId('tasks-panel');
    await newProject(page, 'Work');
    await addTasks(page, 'Thesis', 'Errand', 'Drill');
    // Dropped on the project's heading, the task joins the project and the project opens.
    await mouseDrag(page, await pointIn(taskRow(page, 'Thesis'), 0.5, 0.3), await pointIn(projectHeading(page, 'Work'), 0.5, 0.3));
    await expect.poll(() => treeShape(page)).toEqual(['0 Thesis', '0 Errand', '0 Drill']);
    expect((await storedTask(page, 'Thesis'))?.projectId).toBeTruthy();
    for (const [parent, child] of [['Thesis', 'Chapter zebra'], ['Errand', 'Milk']]) {
      await taskRow(page, parent!).getByRole('button', { name: 'Open task' }).click();
      await addTasks(page, child!);
      await panel.getByRole('button', { name: 'Up one level' }).click();
    }
    // The earlier expansion: the project closed, Errand open.
    await projectHeading(page, 'Work').click();
    await taskRow(page, 'Errand').click();
    const before = ['0 Errand', '1 Milk', '0 Drill'];
    await expect.poll(() => treeShape(page)).toEqual(before);
    const stored = await page.evaluate(() => [localStorage.getItem('zeku:openTaskBranches'), localStorage.getItem('zeku:openProjects')]);

    await panel.getByRole('button', { name: 'Search tasks' }).click();
    await panel.getByPlaceholder('Find in tasks').fill('zebra');
    await expect.poll(() => treeShape(page)).toEqual(['0 Thesis', '1 Chapter zebra']);
    expect(await panel.locator('.task-row.dimmed .task-title').allTextContents()).toEqual(['Thesis']);
    expect(await projectHeading(page, 'Work').getAttribute('aria-expanded')).toBe('true');
    await panel.getByPlaceholder('Find in tasks').press('Escape');
    await expect.poll(() => treeShape(page)).toEqual(before);
    expect(await projectHeading(page, 'Work').getAttribute('aria-expanded')).toBe('false');
    expect(await page.evaluate(() => [localStorage.getItem('zeku:openTaskBranches'), localStorage.getItem('zeku:openProjects')])).toEqual(stored);
    // Inside the project the path the search opened is closed again.
    await projectHeading(page, 'Work').click();
    await expect.poll(() => treeShape(page)).toEqual(['0 Thesis', ...before]);
    await projectHeading(page, 'Work').click();

    // The cycle dialog: 1 to 500, and used iterations cannot be removed.
    await taskRow(page, 'Drill').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Add iterations' }).click();
    const dialog = page.getByRole('dialog');
    const count = dialog.getByRole('spinbutton');
    const make = dialog.getByRole('button', { name: 'Make it' });
    expect(await count.inputValue()).toBe('10');
    for (const [value, enabled] of [['501', false], ['0', false], ['500', true], ['3', true]] as const) {
      await count.fill(value);
      expect(await make.isEnabled()).toBe(enabled);
    }
    expect(await dialog.locator('.dialog-hint').textContent()).toBe('This will make: Set 1 … Set 3');
    await count.press('Enter');
    await taskRow(page, 'Drill').click();
    await expect.poll(() => treeShape(page)).toEqual(['0 Errand', '1 Milk', '0 Drill', '1 Set 1', '1 Set 2', '1 Set 3']);
    await taskRow(page, 'Set 3').getByRole('checkbox').check();
    await taskRow(page, 'Drill').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Configure iterations' }).click();
    await count.fill('2');
    await dialog.getByRole('button', { name: 'Save' }).click();
    expect(await dialog.locator('.dialog-hint').textContent()).toBe("Can't remove iterations already used");
    await count.fill('4');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    await expect.poll(() => taskRow(page, 'Drill').locator('.task-progress').textContent()).toBe('1/4');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('a project and a group are made, a task dragged onto the grouped project\'s heading joins it, and an archived or trashed subtask is restored under its parent', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-tasks-projects-'));
  try {
    const panel = page.getByTestId('tasks-panel');
    await newProject(page, 'Home');
    await newProject(page, 'Work');
    // Resting the pointer in the seam above Work offers a new group there.
    const seam = panel.locator('.project-seam').nth(1);
    await page.mouse.move(...Object.values(await pointIn(projectHeading(page, 'Home'))) as [number, number]);
    await seam.hover();
    await panel.getByRole('button', { name: '+ New group' }).click();
    await panel.getByPlaceholder('Group name').fill('Life');
    await panel.getByPlaceholder('Group name').press('Enter');
    await expect.poll(() => panel.locator('.project-group .group-name').allTextContents()).toEqual(['Life']);

    await addTasks(page, 'Paint');
    await mouseDrag(page, await pointIn(taskRow(page, 'Paint'), 0.5, 0.3), await pointIn(projectHeading(page, 'Work'), 0.5, 0.3));
    await expect.poll(async () => (await storedTask(page, 'Paint'))?.projectId !== undefined).toBe(true);
    // Clicks in the first moments after a drop belong to the drop and are swallowed.
    await page.waitForTimeout(400);
    await taskRow(page, 'Paint').getByRole('button', { name: 'Open task' }).click();
    await addTasks(page, 'Brushes');
    await panel.getByRole('button', { name: 'Up one level' }).click();
    await taskRow(page, 'Paint').click();
    await expect.poll(() => treeShape(page)).toEqual(['0 Paint', '1 Brushes']);

    for (const [action, shelf, restore] of [['Archive', 'Archive', 'Restore branch from archive'], ['Delete', 'Trash', 'Restore branch']] as const) {
      await taskRow(page, 'Brushes').click({ button: 'right' });
      await page.getByRole('menuitem', { name: action, exact: true }).click();
      await expect.poll(() => treeShape(page)).toEqual(['0 Paint']);
      await panel.locator(`[data-task-drop="${shelf.toLowerCase()}"]`).click();
      const shelfView = page.getByTestId('task-shelf');
      // The live project is a faded reference holding the shelved branch.
      await shelfView.getByRole('button', { name: 'Expand all branches' }).click();
      expect(await shelfView.locator('.project-heading.faded .project-name').allTextContents()).toEqual(['Work']);
      await shelfView.locator('.task-row').filter({ hasText: 'Brushes' }).getByRole('button', { name: restore }).click();
      await expect.poll(() => shelfView.locator('.task-row').count()).toBe(0);
      await shelfView.getByRole('button', { name: 'Back to tasks' }).click();
      await expect.poll(() => treeShape(page)).toEqual(['0 Paint', '1 Brushes']);
    }
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('the open note is linked to a task with one press and unlinked with two', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-tasks-link-'));
  try {
    await newNote(page, '# Plan\ntext');
    await addTasks(page, 'Call');
    await taskRow(page, 'Call').getByRole('button', { name: 'Open task' }).click();
    const panel = page.getByTestId('tasks-panel');
    await panel.getByRole('button', { name: 'Link open note to task' }).click();
    const unlink = panel.getByRole('button', { name: 'Unlink note' });
    expect(await unlink.getAttribute('title')).toBe('Unlink “Call”');
    await unlink.click();
    const confirm = panel.getByRole('button', { name: 'Confirm unlinking' });
    expect([await confirm.textContent(), await confirm.getAttribute('title')]).toEqual(['?', 'Press again to unlink']);
    await confirm.click();
    expect(await panel.getByRole('button', { name: 'Link open note to task' }).getAttribute('title')).toBe('Link to “Call”');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60_000);

test('a task chosen in global search opens where there is something to do with it, a project opens its page', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-tasks-global-'));
  try {
    const panel = page.getByTestId('tasks-panel');
    await newProject(page, 'Garden');
    await addTasks(page, 'Paint');
    await taskRow(page, 'Paint').getByRole('button', { name: 'Open task' }).click();
    await addTasks(page, 'Brushes');
    await panel.getByRole('button', { name: 'Up one level' }).click();
    await expect.poll(() => panel.getByLabel('Task title').count()).toBe(0);

    const choose = async (query: string, kind: string) => {
      await page.keyboard.press('Control+k');
      await page.getByPlaceholder('Find a note, task, project, tag, or canvas').fill(query);
      await page.locator(`[role="option"][data-result-kind="${kind}"]`).filter({ hasText: query }).first().click();
    };
    // A task without subtasks of its own opens its parent's page.
    await choose('Brushes', 'task');
    await expect.poll(() => panel.getByLabel('Task title').inputValue()).toBe('Paint');
    await panel.getByRole('button', { name: 'Up one level' }).click();
    await choose('Garden', 'project');
    await expect.poll(() => panel.getByLabel('Project name').inputValue()).toBe('Garden');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60_000);

test('on a touch screen the project menu starts a group in the seam above, and the project dialog opens without raising the keyboard', async () => {
  const { browser, page, errors } = await openTouchWorkspace(app.url);
  try {
    expect(await page.evaluate(() => matchMedia('(pointer: coarse)').matches)).toBe(true);
    const panel = page.getByTestId('tasks-panel');
    await newProject(page, 'Home');
    await newProject(page, 'Work');
    // No seam is offered until the menu asks for one.
    expect(await panel.locator('.project-seam').count()).toBe(0);

    await projectHeading(page, 'Work').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Rename' }).click();
    const dialog = page.getByRole('dialog');
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('role') ?? document.activeElement?.tagName)).toBe('dialog');
    expect(await dialog.getByPlaceholder('Project name').inputValue()).toBe('Work');
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);

    await projectHeading(page, 'Work').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'New group' }).click();
    await panel.getByPlaceholder('Group name').fill('Life');
    await panel.getByPlaceholder('Group name').press('Enter');
    await expect.poll(() => panel.locator('.project-group .group-name').allTextContents()).toEqual(['Life']);
    expect(errors).toEqual([]);
  } finally {
    await browser.close();
  }
}, 90_000);
