// The board driven with real pointer input: composing, arrows, drops between cards of another
// column and onto the task tree, and the Done cap.
import { expect, test } from 'vitest';
import { useTestApp } from './support/testBuild';
import { openWorkspace } from './support/workspace';
import { mouseDrag, pointIn } from './support/pointer';
import { card, cardTitles, newProject, projectHeading, seedTasks, storedTask, taskRow, treeShape, updateTask } from './support/tasks';

const app = useTestApp();

test('a card is composed in "In progress", moved by its arrows, dropped exactly between two cards of another column and onto a tree row, keeping its status and date', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-board-'));
  try {
    await page.getByRole('button', { name: 'Open kanban' }).click();
    const board = page.getByTestId('board');
    await expect.poll(() => board.locator('.board-empty').allTextContents()).toEqual(["Add a task here, or pick Kanban in any task's menu.", 'Empty', 'Empty']);

    const compose = async (column: string, title: string) => {
      const field = board.getByRole('textbox', { name: `New task in “${column}”` });
      await field.fill(title);
      await field.press('Enter');
      await expect.poll(() => field.inputValue()).toBe('');
    };
    await compose('In progress', 'Write');
    await compose('To do', 'A1');
    await compose('To do', 'A2');
    await expect.poll(() => cardTitles(page, 'doing')).toEqual(['Write']);
    await card(page, 'Write').hover();
    await card(page, 'Write').getByRole('button', { name: 'Move task to “Done”' }).click();
    await expect.poll(() => cardTitles(page, 'done')).toEqual(['Write']);
    await card(page, 'Write').hover();
    await card(page, 'Write').getByRole('button', { name: 'Move task to “In progress”' }).click();
    await expect.poll(() => cardTitles(page, 'doing')).toEqual(['Write']);
    expect((await storedTask(page, 'Write'))?.status).toBe('doing');

    // Released in the seam between A1 and A2: exactly there, with that column's status.
    const a1 = await card(page, 'A1').boundingBox();
    const a2 = await card(page, 'A2').boundingBox();
    const seam = { x: a1!.x + a1!.width / 2, y: (a1!.y + a1!.height + a2!.y) / 2 };
    expect(a2!.y - (a1!.y + a1!.height)).toBeGreaterThan(2);
    await mouseDrag(page, await pointIn(card(page, 'Write')), seam);
    await expect.poll(() => cardTitles(page, 'todo')).toEqual(['A1', 'Write', 'A2']);
    expect((await storedTask(page, 'Write'))?.status).toBe('todo');

    // Onto a subtask's row in the tree: parent and project change; status and date stay.
    await newProject(page, 'Work');
    const [parent] = await seedTasks(page, [{ title: 'Parent', projectId: (await page.evaluate(() => document.querySelector('[data-project-id]')?.getAttribute('data-project-id'))) }]);
    await seedTasks(page, [{ title: 'Child', parentId: parent }]);
    await updateTask(page, (await storedTask(page, 'Write'))!.id, { due: '2026-03-05' });
    await projectHeading(page, 'Work').click();
    await taskRow(page, 'Parent').click();
    // The board's tasks are tasks of the tree too, without a project.
    await expect.poll(() => treeShape(page)).toEqual(['0 Parent', '1 Child', '0 Write', '0 A1', '0 A2']);
    await expect.poll(() => card(page, 'Write').locator('.card-due').textContent()).toBe('Mar 5');
    await mouseDrag(page, await pointIn(card(page, 'Write')), await pointIn(taskRow(page, 'Child'), 0.8, 0.3));
    await expect.poll(() => treeShape(page)).toEqual(['0 Parent', '1 Child', '1 Write', '0 A1', '0 A2']);
    const moved = (await storedTask(page, 'Write'))!;
    expect([moved.parentId, moved.status, moved.due]).toEqual([parent, 'todo', '2026-03-05']);
    expect(moved.projectId).toBe((await storedTask(page, 'Parent'))!.projectId);
    await expect.poll(() => card(page, 'Write').locator('.card-breadcrumb').textContent()).toBe('Parent');
    expect(await cardTitles(page, 'todo')).toEqual(['A1', 'Write', 'A2']);

    // Done shows the latest 10 and the full count.
    await seedTasks(page, Array.from({ length: 14 }, (_, i) => ({ title: `Done ${i + 1}`, status: 'done', onBoard: true, completedAt: new Date(Date.UTC(2026, 0, 1, i)).toISOString() })));
    await expect.poll(() => cardTitles(page, 'done')).toEqual(Array.from({ length: 10 }, (_, i) => `Done ${14 - i}`));
    expect(await board.locator('[data-kanban-status="done"] .board-count').textContent()).toBe('14');
    expect(await board.locator('[data-kanban-status="done"] .board-note').textContent()).toBe('latest 10');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);
