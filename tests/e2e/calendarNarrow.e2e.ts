// The calendar in a narrow window, with the page's clock fixed: its toolbar in a row of its own,
// the week as seven columns scrolled sideways, the phone's short titles, the year's mini-months
// opened by a press anywhere on them, and the desktop layout back once the window is wide again.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { useTestApp } from './support/testBuild';
import { openWorkspace } from './support/workspace';
import { seedTasks } from './support/tasks';
import { calendarToolbar, chooseView, periodTitle } from './support/calendar';

const app = useTestApp();

// Thursday, 5 March 2026, in the machine's time zone.
const MORNING = new Date(2026, 2, 5, 10, 0);

const calendar = (page: Page) => page.getByTestId('calendar');
const toolbar = calendarToolbar;
const shownDates = (page: Page) =>
  calendar(page)
    .locator('.calendar-body [data-calendar-date]')
    .evaluateAll((days) => days.map((d) => d.getAttribute('data-calendar-date')));

/**
 * The desktop shell's side columns hidden, as a narrow window's calendar would stand alone; then
 * the calendar opened.
 */
async function openCalendarAlone(page: Page): Promise<void> {
  await page.evaluate(() => localStorage.setItem('zeku:hiddenPanels', JSON.stringify(['tags', 'tasks'])));
  await page.reload();
  await page.getByRole('button', { name: 'Open calendar' }).click();
  await toolbar(page).waitFor();
}

test('in a narrow window the toolbar has its own row, the week is seven columns scrolled sideways with short titles, a mini-month opens on a press anywhere, and a wide window brings the desktop back', async () => {
  const profile = app.newProfile('zeku-calendar-narrow-');
  const { context, page, errors } = await openWorkspace(app.url, profile, { clock: MORNING });
  try {
    await seedTasks(page, [
      { title: 'Monday work', due: '2026-03-02' },
      { title: 'Sunday rest', due: '2026-03-08' },
    ]);
    await openCalendarAlone(page);
    // The desktop: the toolbar in the scene header.
    expect(await page.locator('.scene-header [data-testid="calendar-toolbar"]').count()).toBe(1);

    await page.setViewportSize({ width: 400, height: 800 });
    await expect.poll(() => calendar(page).getAttribute('data-layout')).toBe('compact');
    // Its own row at the top of the calendar, the view tabs folded into one button for want of room.
    expect(await page.locator('.scene-header [data-testid="calendar-toolbar"]').count()).toBe(0);
    expect(await calendar(page).locator(':scope > [data-testid="calendar-toolbar"]').count()).toBe(1);
    await chooseView(page, 'Week');

    expect(await shownDates(page)).toEqual(['2026-03-02', '2026-03-03', '2026-03-04', '2026-03-05', '2026-03-06', '2026-03-07', '2026-03-08']);
    // A phone held upright: short month names, no year while it is the current one.
    expect(await periodTitle(page)).toBe('2–8 Mar');
    const week = calendar(page).locator('.calendar-range.week');
    const geometry = await week.evaluate((element) => ({
      scrolls: element.scrollWidth > element.clientWidth,
      widths: [...element.querySelectorAll('[data-calendar-date]')].map((day) => day.getBoundingClientRect().width),
      tops: new Set([...element.querySelectorAll('[data-calendar-date]')].map((day) => Math.round(day.getBoundingClientRect().top))).size,
    }));
    expect(geometry.scrolls).toBe(true);
    expect(geometry.tops).toBe(1);
    for (const width of geometry.widths) expect(width).toBeGreaterThanOrEqual(96);
    // Every day of the one week has its composer; the week's cards go without a checkbox.
    expect(await week.getByRole('textbox', { name: /^New task for / }).count()).toBe(7);
    expect(await week.locator('[data-calendar-task-id]').count()).toBe(2);
    expect(await week.locator('[data-calendar-task-id] input[type="checkbox"]').count()).toBe(0);
    // The last day is reached by scrolling sideways.
    await week.locator('[data-calendar-date="2026-03-08"]').scrollIntoViewIfNeeded();
    expect(await week.locator('[data-calendar-date="2026-03-08"] .card-title').textContent()).toBe('Sunday rest');

    await toolbar(page).getByRole('button', { name: 'Next period' }).click();
    await expect.poll(() => periodTitle(page)).toBe('9–15 Mar');
    expect((await shownDates(page))[6]).toBe('2026-03-15');
    await toolbar(page).getByRole('button', { name: 'Previous period' }).click();

    // The year: a press on a day of April opens April's month, not the day.
    await chooseView(page, 'Year');
    expect(await periodTitle(page)).toBe('2026');
    const april = calendar(page).locator('.calendar-mini-month').nth(3);
    expect(await april.locator('.month-grid-weekday').first().textContent()).toBe('Mo');
    await april.locator('.month-cell:not(.outside)[data-calendar-date="2026-04-15"] .month-day').click();
    await expect.poll(() => periodTitle(page)).toBe('Apr');
    expect(await calendar(page).getAttribute('data-calendar-view')).toBe('month');

    // Wide again: the desktop week of fourteen days, its toolbar back in the scene header.
    await chooseView(page, 'Week');
    await page.setViewportSize({ width: 1280, height: 820 });
    await expect.poll(() => page.locator('.scene-header [data-testid="calendar-toolbar"]').count()).toBe(1);
    await expect.poll(() => shownDates(page).then((dates) => dates.length)).toBe(14);
    // The month view left its anchor on the 1st of April.
    expect(await periodTitle(page)).toBe('Mar 30 — Apr 12, 2026');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('a phone held sideways gives the year one-letter weekday headings', async () => {
  const profile = app.newProfile('zeku-calendar-short-');
  const { context, page, errors } = await openWorkspace(app.url, profile, { clock: MORNING });
  try {
    await openCalendarAlone(page);
    // A touch screen on its side: a coarse pointer, wider than 600 px and at most 600 px tall.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    await page.setViewportSize({ width: 840, height: 400 });
    await expect.poll(() => calendar(page).getAttribute('data-layout')).toBe('short');
    await chooseView(page, 'Year');
    // Not shortened on its side: the title keeps its year.
    expect(await periodTitle(page)).toBe('2026');
    expect(await calendar(page).locator('.calendar-mini-month').first().locator('.month-grid-weekday').allTextContents()).toEqual(['M', 'T', 'W', 'T', 'F', 'S', 'S']);
    await chooseView(page, 'Month');
    expect(await periodTitle(page)).toBe('March 2026');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60_000);

test('the view tabs fold at the same window width in every view: folded at a 640 px header, tabs in a wide one, one or the other in all views between', async () => {
  const profile = app.newProfile('zeku-calendar-fold-');
  const { context, page, errors } = await openWorkspace(app.url, profile, { clock: MORNING });
  try {
    await openCalendarAlone(page);
    const header = page.getByTestId('scene-header');
    const folded = () => toolbar(page).getByRole('button', { name: 'Calendar view' }).count();
    // Between the two ends the state is the bar's to decide, but the same for every view.
    for (const [width, wanted] of [[640, 1], [760, null], [1000, 0]] as const) {
      await page.setViewportSize({ width, height: 820 });
      await expect.poll(async () => Math.round((await header.boundingBox())!.width)).toBe(width);
      // Settled before a view is chosen: a press on a button that is going away would open nothing.
      if (wanted !== null) await expect.poll(() => folded()).toBe(wanted);
      // The calendar's body settles its scroll after a resize, and any scroll closes an open menu.
      await page.waitForTimeout(300);
      const fold = wanted ?? (await folded());
      // Day, the open view at each start, comes last: the helper picks a view that is not the current one.
      for (const view of ['3 days', 'Week', 'Month', 'Year', 'Day']) {
        await chooseView(page, view);
        await expect.poll(async () => [width, view, await folded()]).toEqual([width, view, fold]);
        if (fold === 0) {
          // Unfolded, the tabs stand inside the header.
          const tabs = (await toolbar(page).locator('.calendar-tabs').boundingBox())!;
          expect([view, tabs.x + tabs.width <= width]).toEqual([view, true]);
        }
      }
    }
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60_000);
