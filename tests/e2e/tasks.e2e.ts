// The task column driven with real pointer input: nesting and reordering by dragging, refused
// moves, ticking, in-place search, the cycle dialog, projects and groups, archive and trash.
import { expect, test } from 'vitest';
import { useTestApp } from './support/testBuild';
import { openWorkspace } from './support/workspace';
import { mouseDrag, pointIn } from './support/pointer';
import { addTasks, projectHeading, taskRow, treeShape } from './support/tasks';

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
