// The tasks column and the board driven as a person would.
import { expect } from 'vitest';
import type { Locator, Page } from 'playwright-core';

export const taskTitles = (page: Page) => page.locator('[data-testid="tasks-panel"] .tasks-scroll .task-row .task-title').allTextContents();

export const taskRow = (page: Page, title: string): Locator =>
  page.locator('[data-testid="tasks-panel"] .task-row').filter({ has: page.locator('.task-title').getByText(title, { exact: true }) });

export const projectHeading = (page: Page, name: string): Locator =>
  page.locator('[data-testid="tasks-panel"] .project-heading').filter({ has: page.locator('.project-name').getByText(name, { exact: true }) });

/** Adds tasks with the compose field where the column stands; resolves once the last one shows. */
export async function addTasks(page: Page, ...titles: string[]): Promise<void> {
  const field = page.locator('[data-testid="tasks-panel"] .tasks-compose');
  for (const title of titles) {
    await field.fill(title);
    await field.press('Enter');
    await expect.poll(() => field.inputValue()).toBe('');
  }
}

/** Each shown row as its depth in the tree and its title: "0 Alpha", "1 Gamma". */
export async function treeShape(page: Page): Promise<string[]> {
  return page
    .locator('[data-testid="tasks-panel"] .tasks-scroll .task-row')
    .evaluateAll((rows) => rows.map((row) => `${Number(row.getAttribute('aria-level')) - 1} ${row.querySelector('.task-title')?.textContent ?? ''}`));
}

export const cardTitles = (page: Page, column: string) => page.locator(`[data-kanban-status="${column}"] .card-title`).allTextContents();

export const card = (page: Page, title: string): Locator =>
  page.locator('[data-kanban-task-id]').filter({ has: page.locator('.card-title').getByText(title, { exact: true }) });

type HookWindow = Window & { __zekuTest: { tasks: { create(inits: object[]): Promise<string[]>; update(id: string, patch: object): Promise<void>; byTitle(title: string): unknown } } };

/** Seeds tasks through the workspace; resolves with their ids once stored. */
export function seedTasks(page: Page, inits: object[]): Promise<string[]> {
  return page.evaluate((list) => (window as unknown as HookWindow).__zekuTest.tasks.create(list), inits);
}

export function updateTask(page: Page, id: string, patch: object): Promise<void> {
  return page.evaluate(([taskId, change]) => (window as unknown as HookWindow).__zekuTest.tasks.update(taskId as string, change as object), [id, patch] as const);
}

export function storedTask(page: Page, title: string): Promise<{ id: string; status: string; due?: string; parentId?: string; projectId?: string } | null> {
  return page.evaluate((t) => (window as unknown as HookWindow).__zekuTest.tasks.byTitle(t), title) as never;
}

/** Creates a project with the "New project" dialog. */
export async function newProject(page: Page, name: string): Promise<void> {
  await page.locator('[data-testid="tasks-panel"]').getByRole('button', { name: 'New project' }).click();
  await page.getByRole('dialog').getByPlaceholder('Project name').fill(name);
  await page.getByRole('dialog').getByRole('button', { name: 'Create' }).click();
  await projectHeading(page, name).waitFor();
}
