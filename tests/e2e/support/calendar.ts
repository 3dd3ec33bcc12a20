// The calendar's toolbar as the browser tests drive it.
import { expect } from 'vitest';
import type { Locator, Page } from 'playwright-core';

export const calendarToolbar = (page: Page): Locator => page.getByTestId('calendar-toolbar');
export const periodTitle = (page: Page) => page.getByTestId('calendar-title').textContent();

/** Picks a view from the tabs, or from their menu where the bar is too narrow for them. */
export async function chooseView(page: Page, view: string): Promise<void> {
  const toolbar = calendarToolbar(page);
  const folded = toolbar.getByRole('button', { name: 'Calendar view' });
  if ((await folded.count()) > 0) {
    await folded.click();
    await page.getByRole('menuitemradio', { name: view, exact: true }).click();
    await expect.poll(() => folded.textContent()).toContain(view);
  } else {
    await toolbar.getByRole('button', { name: view, exact: true }).click();
    await expect.poll(() => toolbar.getByRole('button', { name: view, exact: true }).getAttribute('aria-pressed')).toBe('true');
  }
}
