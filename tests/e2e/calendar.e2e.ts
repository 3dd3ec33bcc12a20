// The calendar driven as a person would, with the page's clock fixed: scheduling from the tree by
// dragging, rescheduling with the arrow keys and by dropping between cards, the shelves, the week
// start and the Hijri system applied without a reload, the date picker, the daily reminder, and
// all of it after a restart.
import { expect, test } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { useTestApp } from './support/testBuild';
import { editorText, newNote, openWorkspace } from './support/workspace';
import { mouseDrag, pointIn } from './support/pointer';
import { addTasks, seedTasks, storedTask, taskRow, updateTask } from './support/tasks';
import { calendarToolbar, chooseView, periodTitle } from './support/calendar';

const app = useTestApp();

// Thursday, 5 March 2026, in the machine's time zone.
const MORNING = new Date(2026, 2, 5, 10, 0);

const day = (page: Page, date: string): Locator => page.locator(`[data-testid="calendar"] .calendar-body [data-calendar-date="${date}"]`);
const calCard = (page: Page, title: string): Locator =>
  page.locator('[data-testid="calendar"] .calendar-body [data-calendar-task-id]').filter({ has: page.locator('.card-title').getByText(title, { exact: true }) });
const dayTitles = (page: Page, date: string) => day(page, date).locator('.card-title').allTextContents();
const shelfTitles = (page: Page, shelf: string) => page.locator(`[data-shelf="${shelf}"] .card-title`).allTextContents();
const toolbar = calendarToolbar;

async function openCalendar(page: Page, view: string): Promise<void> {
  await page.getByRole('button', { name: 'Open calendar' }).click();
  await toolbar(page).waitFor();
  await chooseView(page, view);
}

async function openInterfaceSettings(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Open settings', exact: true }).click();
  await page.getByRole('button', { name: 'Interface', exact: true }).click();
}

async function closeSettings(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Close settings' }).click();
  await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
}

test('a tree task dragged onto a day of the 3-day view is scheduled there, ArrowRight moves it a day, a drop between cards places it exactly, and the overdue shelf lists undone, unarchived late work; all of it after a restart', async () => {
  const profile = app.newProfile('zeku-calendar-');
  let { context, page, errors } = await openWorkspace(app.url, profile, { clock: MORNING });
  try {
    const [, , archived] = await seedTasks(page, [
      { title: 'Late', due: '2026-03-03' },
      { title: 'Late but done', due: '2026-03-03', status: 'done' },
      { title: 'Late and archived', due: '2026-03-02' },
      { title: 'Later', due: '2026-03-10' },
      { title: 'Earlier', due: '2026-02-20', status: 'doing' },
    ]);
    await updateTask(page, archived!, { archivedAt: '2026-03-04T09:00:00.000Z' });
    await addTasks(page, 'Plan trip');
    await openCalendar(page, '3 days');
    // The anchor (today) is the middle column.
    expect(await page.locator('[data-testid="calendar"] .calendar-body [data-calendar-date]').evaluateAll((days) => days.map((d) => d.getAttribute('data-calendar-date')))).toEqual([
      '2026-03-04',
      '2026-03-05',
      '2026-03-06',
    ]);
    expect(await periodTitle(page)).toBe('4–6 March 2026');
    // The navigation stands clear of the shelf toggles and the view tabs, folded here for want of room.
    const boxes = await Promise.all(['.calendar-toolbar-side > *:last-child', '.calendar-nav', '.calendar-toolbar-side.end > *'].map((s) => toolbar(page).locator(s).first().boundingBox()));
    expect(boxes[0]!.x + boxes[0]!.width).toBeLessThanOrEqual(boxes[1]!.x);
    expect(boxes[1]!.x + boxes[1]!.width).toBeLessThanOrEqual(boxes[2]!.x);

    // Overdue: undone, unarchived, due before today; the shelf opens even when nothing is there.
    await toolbar(page).getByRole('button', { name: 'Overdue' }).click();
    await expect.poll(() => shelfTitles(page, 'overdue')).toEqual(['Earlier', 'Late']);

    // From the tree onto today's column.
    await mouseDrag(page, await pointIn(taskRow(page, 'Plan trip')), await pointIn(day(page, '2026-03-05'), 0.6));
    await expect.poll(async () => (await storedTask(page, 'Plan trip'))?.due).toBe('2026-03-05');
    await expect.poll(() => dayTitles(page, '2026-03-05')).toEqual(['Plan trip']);

    // The focused card moves a day with ArrowRight, and keeps the focus.
    await calCard(page, 'Plan trip').focus();
    await page.keyboard.press('ArrowRight');
    await expect.poll(async () => (await storedTask(page, 'Plan trip'))?.due).toBe('2026-03-06');
    await expect.poll(() => dayTitles(page, '2026-03-06')).toEqual(['Plan trip']);
    expect(await page.evaluate(() => document.activeElement?.closest('[data-calendar-date]')?.getAttribute('data-calendar-date'))).toBe('2026-03-06');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await expect.poll(async () => (await storedTask(page, 'Plan trip'))?.due).toBe('2026-03-04');

    // Two more on yesterday, composed there; then the card dropped on the first half of the second.
    const composer = day(page, '2026-03-06').getByRole('textbox', { name: /^New task for / });
    await composer.fill('  Pack  ');
    await composer.press('Enter');
    await composer.fill('Book');
    await composer.press('Enter');
    await expect.poll(() => dayTitles(page, '2026-03-06')).toEqual(['Pack', 'Book']);
    await mouseDrag(page, await pointIn(calCard(page, 'Plan trip')), await pointIn(calCard(page, 'Book'), 0.25));
    await expect.poll(() => dayTitles(page, '2026-03-06')).toEqual(['Pack', 'Plan trip', 'Book']);
    expect((await storedTask(page, 'Plan trip'))?.due).toBe('2026-03-06');
    await expect.poll(() => shelfTitles(page, 'overdue')).toEqual(['Earlier', 'Late']);

    // The archived task is not overdue but shows faded on its day.
    await chooseView(page, 'Week');
    await expect.poll(() => periodTitle(page)).toBe('2–15 March 2026');
    await expect.poll(() => calCard(page, 'Late and archived').getAttribute('class')).toContain('archived');
    expect(errors).toEqual([]);

    await page.waitForTimeout(300);
    await context.close();
    ({ context, page, errors } = await openWorkspace(app.url, profile, { clock: MORNING }));
    await page.getByRole('button', { name: 'Open calendar' }).click();
    // The view and the shelf are remembered.
    await expect.poll(() => periodTitle(page)).toBe('2–15 March 2026');
    await chooseView(page, '3 days');
    await expect.poll(() => dayTitles(page, '2026-03-06')).toEqual(['Pack', 'Plan trip', 'Book']);
    await expect.poll(() => shelfTitles(page, 'overdue')).toEqual(['Earlier', 'Late']);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 120_000);

test('the week start and the Hijri system change the open grids at once, without a reload, and stored dates stay Gregorian', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-calendar-systems-'), { clock: MORNING });
  try {
    await seedTasks(page, [{ title: 'Fast', due: '2026-03-05' }]);
    await openCalendar(page, 'Month');
    await page.evaluate(() => ((window as unknown as { __sameDocument: boolean }).__sameDocument = true));
    const gridDates = () => page.locator('.calendar-month [data-calendar-date]').evaluateAll((cells) => cells.map((c) => c.getAttribute('data-calendar-date')));
    const headings = () => page.locator('.calendar-month .month-grid-weekday').allTextContents();
    await expect.poll(async () => (await gridDates())[0]).toBe('2026-02-23');
    expect((await headings())[0]).toBe('Mon');
    expect(await periodTitle(page)).toBe('March 2026');

    await openInterfaceSettings(page);
    await page.getByRole('radiogroup', { name: 'Start of week' }).getByRole('radio', { name: 'Sunday' }).click();
    // The grid behind the open dialog follows at once.
    await expect.poll(async () => (await gridDates())[0]).toBe('2026-03-01');
    await closeSettings(page);
    expect(await headings()).toEqual(['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']);
    await chooseView(page, 'Week');
    await expect.poll(() => page.locator('.calendar-body [data-calendar-date]').first().getAttribute('data-calendar-date')).toBe('2026-03-01');
    await chooseView(page, 'Month');

    // Hijri: the grid opens with the week of the Hijri month's first day; labels and titles are Hijri.
    const hijri = (date: string, options: Intl.DateTimeFormatOptions) =>
      page.evaluate(([d, o]) => new Intl.DateTimeFormat('en-US-u-ca-islamic', { ...(o as object), timeZone: 'UTC' }).format(new Date(`${d}T12:00:00Z`)), [date, options] as const);
    const hijriDay = async (date: string) => Number(await hijri(date, { day: 'numeric' }));
    await openInterfaceSettings(page);
    await page.getByRole('radiogroup', { name: 'Calendar system' }).getByRole('radio', { name: 'Hijri' }).click();
    await expect.poll(async () => periodTitle(page)).toBe(`${await hijri('2026-03-05', { month: 'long' })} ${await hijri('2026-03-05', { year: 'numeric' }).then((y) => y.replace(/\D/g, ''))}`);
    const firstRowHasDayOne = async () => {
      const dates = (await gridDates()) as string[];
      const firstRow = await Promise.all(dates.slice(0, 7).map(hijriDay));
      return { headStart: dates[0], dayOneInFirstRow: firstRow.includes(1), first: dates[0] };
    };
    await closeSettings(page);
    const before = await firstRowHasDayOne();
    expect(before.dayOneInFirstRow).toBe(true);
    expect(await page.evaluate((d) => new Date(`${d}T12:00:00Z`).getUTCDay(), before.first)).toBe(0);
    // A day's number and its announced name are Hijri.
    const cell = page.locator('.calendar-month [data-calendar-date="2026-03-05"] .month-day');
    expect(Number(await cell.textContent())).toBe(await hijriDay('2026-03-05'));
    expect(await cell.getAttribute('aria-label')).toBe(await hijri('2026-03-05', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }));

    // The arrow moves by a Hijri month.
    const nextMonthName = await hijri(
      await page.evaluate(() => {
        // 30 days on from the first of the shown Hijri month is always in the next one.
        const cells = [...document.querySelectorAll('.calendar-month .month-cell:not(.outside)')];
        const first = cells[0]!.getAttribute('data-calendar-date')!;
        return new Date(Date.parse(`${first}T12:00:00Z`) + 30 * 86_400_000).toISOString().slice(0, 10);
      }),
      { month: 'long' },
    );
    await toolbar(page).getByRole('button', { name: 'Next period' }).click();
    await expect.poll(() => periodTitle(page)).toContain(nextMonthName);
    expect((await firstRowHasDayOne()).dayOneInFirstRow).toBe(true);
    const inMonth = await page.locator('.calendar-month .month-cell:not(.outside)').evaluateAll((cells) => cells.map((c) => c.getAttribute('data-calendar-date')!));
    expect(await hijriDay(inMonth[0]!)).toBe(1);
    expect(await hijriDay(inMonth[inMonth.length - 1]!)).toBeGreaterThanOrEqual(29);

    // Stored dates stay Gregorian.
    expect((await storedTask(page, 'Fast'))?.due).toBe('2026-03-05');
    expect(await page.evaluate(() => (window as unknown as { __sameDocument?: boolean }).__sameDocument)).toBe(true);
    expect(await page.evaluate(() => [localStorage.getItem('zeku:weekStart'), localStorage.getItem('zeku:calendar-system')])).toEqual(['sunday', 'hijri']);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('the date picker sets and removes a due date from the task menu and the task page, its pop-over placed inside the window', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-calendar-picker-'), { clock: MORNING });
  try {
    await addTasks(page, 'Call');
    await taskRow(page, 'Call').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Add date' }).click();
    const popover = page.getByTestId('date-popover');
    await popover.waitFor();
    const box = (await popover.boundingBox())!;
    const viewport = page.viewportSize()!;
    expect(box.x).toBeGreaterThanOrEqual(8);
    expect(box.x + box.width).toBeLessThanOrEqual(viewport.width - 8);
    expect(box.y).toBeGreaterThanOrEqual(8);
    expect(box.y + box.height).toBeLessThanOrEqual(viewport.height - 8);
    expect(await popover.locator('.date-popover-title').textContent()).toBe('March 2026');
    await popover.getByRole('button', { name: 'Next month' }).click();
    await popover.getByRole('button', { name: 'Thursday, April 9, 2026' }).click();
    await expect.poll(async () => (await storedTask(page, 'Call'))?.due).toBe('2026-04-09');
    expect(await page.getByRole('menu').count()).toBe(0);

    await taskRow(page, 'Call').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Date: Apr 9' }).click();
    await page.getByTestId('date-popover').getByRole('button', { name: 'No date' }).click();
    await expect.poll(async () => (await storedTask(page, 'Call'))?.due).toBeUndefined();

    // On the task's page the picker is an icon with the short date beside it.
    await taskRow(page, 'Call').getByRole('button', { name: 'Open task' }).click();
    await page.getByRole('button', { name: 'Add a due date to task' }).click();
    await page.getByTestId('date-popover').getByRole('button', { name: 'Today' }).click();
    await expect.poll(async () => (await storedTask(page, 'Call'))?.due).toBe('2026-03-05');
    const picker = page.getByRole('button', { name: 'Change task due date' });
    expect([await picker.textContent(), await picker.getAttribute('title')]).toEqual(['today', 'Change due date']);
    await picker.click();
    await page.getByTestId('date-popover').waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByTestId('date-popover').count()).toBe(0);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60_000);

test('the daily reminder shows once per reminder day, which turns at 06:00, and its Enter never reaches the editor', async () => {
  const profile = app.newProfile('zeku-calendar-reminder-');
  const open = (at: Date) => openWorkspace(app.url, profile, { clock: at });
  let { context, page, errors } = await open(new Date(2026, 2, 5, 7, 0));
  const dialog = () => page.getByRole('dialog', { name: 'Daily reminder' });
  const focusWindow = () => page.evaluate(() => window.dispatchEvent(new Event('focus')));
  try {
    await page.getByRole('button', { name: 'Open settings', exact: true }).click();
    await page.getByRole('button', { name: 'Daily reminder', exact: true }).click();
    const field = page.getByRole('textbox', { name: 'Daily reminder' });
    await field.fill('Call mother.');
    await expect.poll(() => page.getByText('12 of 400 characters').count()).toBe(1);
    await field.fill('x'.repeat(450));
    await expect.poll(() => field.inputValue()).toBe('x'.repeat(400));
    await field.fill('Call mother.');
    await closeSettings(page);
    await focusWindow();
    await dialog().waitFor();
    expect(await page.getByTestId('daily-reminder-text').textContent()).toBe('Call mother.');
    await dialog().getByRole('button', { name: 'OK' }).click();
    await expect.poll(() => dialog().count()).toBe(0);

    await newNote(page, '# Diary\nfirst line');
    const typed = await editorText(page);
    // 05:59 the next morning still belongs to the day it was seen.
    await page.clock.setSystemTime(new Date(2026, 2, 6, 5, 59));
    await focusWindow();
    await page.waitForTimeout(200);
    expect(await dialog().count()).toBe(0);
    await page.clock.setSystemTime(new Date(2026, 2, 6, 6, 0));
    await focusWindow();
    await dialog().waitFor();
    // Enter pressed in the editor itself dismisses the reminder and types nothing.
    await page.locator('.cm-content').focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => dialog().count()).toBe(0);
    await page.waitForTimeout(200);
    expect(await editorText(page)).toBe(typed);
    expect(errors).toEqual([]);

    await page.waitForTimeout(300);
    await context.close();
    ({ context, page, errors } = await open(new Date(2026, 2, 6, 21, 0)));
    await page.waitForTimeout(500);
    expect(await dialog().count()).toBe(0);
    await context.close();
    ({ context, page, errors } = await open(new Date(2026, 2, 7, 6, 30)));
    await dialog().waitFor();
    expect(await page.getByTestId('daily-reminder-text').textContent()).toBe('Call mother.');
    await page.keyboard.press('Enter');
    await expect.poll(() => dialog().count()).toBe(0);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 120_000);

test('from 31 January the month view moves to February and the day view then shows its last day; the shelves, the card menu and the year view', async () => {
  const { context, page, errors } = await openWorkspace(app.url, app.newProfile('zeku-calendar-month-'), { clock: new Date(2026, 0, 31, 10, 0) });
  try {
    await openCalendar(page, 'Month');
    expect(await periodTitle(page)).toBe('January 2026');
    await toolbar(page).getByRole('button', { name: 'Next period' }).click();
    await expect.poll(() => periodTitle(page)).toBe('February 2026');
    await chooseView(page, 'Day');
    await expect.poll(() => periodTitle(page)).toBe('February 28, 2026');
    expect(await page.getByTestId('calendar-title').getAttribute('title')).toBe('Today');
    await page.getByTestId('calendar-title').click();
    await expect.poll(() => periodTitle(page)).toBe('January 31, 2026');

    // The undated shelf: an iteration is named by its cycle; empty, it says so.
    await toolbar(page).getByRole('button', { name: 'No date' }).click();
    await expect.poll(() => page.locator('[data-shelf="unscheduled"]').textContent()).toBe('Every task has a date.');
    const [cycle] = await seedTasks(page, [{ title: 'Run', kind: 'cycle', cycle: { label: 'Lap', count: 2 } }]);
    await seedTasks(page, [
      { title: 'Lap 1', kind: 'iteration', parentId: cycle, order: 1024 },
      { title: 'Lap 2', kind: 'iteration', parentId: cycle, order: 2048 },
      { title: 'Loose' },
    ]);
    await expect.poll(() => shelfTitles(page, 'unscheduled')).toEqual(['Run / Lap 1', 'Loose']);
    // Dropped on today's column it takes that date, and the next iteration comes up.
    const shelfCard = page.locator('[data-shelf="unscheduled"] [data-calendar-task-id]').first();
    await mouseDrag(page, await pointIn(shelfCard), await pointIn(day(page, '2026-01-31'), 0.7));
    await expect.poll(() => dayTitles(page, '2026-01-31')).toEqual(['Lap 1']);
    await expect.poll(() => shelfTitles(page, 'unscheduled')).toEqual(['Run / Lap 2', 'Loose']);
    expect(await calCard(page, 'Lap 1').locator('.card-breadcrumb').textContent()).toBe('Run');

    // The month view's cards have no checkbox: their menu offers "Mark as done", and "Remove date".
    await chooseView(page, 'Month');
    await calCard(page, 'Lap 1').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Mark as done' }).click();
    await expect.poll(async () => (await storedTask(page, 'Lap 1'))?.status).toBe('done');
    await calCard(page, 'Lap 1').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Remove date' }).click();
    await expect.poll(async () => (await storedTask(page, 'Lap 1'))?.due).toBeUndefined();
    await expect.poll(() => calCard(page, 'Lap 1').count()).toBe(0);

    // The year: a day's counts, a click on a day opens it, the month's name opens the month.
    await seedTasks(page, [
      { title: 'Done one', due: '2026-03-10', status: 'done' },
      { title: 'Open one', due: '2026-03-10' },
      { title: 'Open two', due: '2026-03-10' },
    ]);
    await chooseView(page, 'Year');
    expect(await periodTitle(page)).toBe('2026');
    const counts = page.locator('.calendar-year .month-cell:not(.outside)[data-calendar-date="2026-03-10"] .year-counts');
    expect(await counts.getAttribute('aria-label')).toBe('Completed: 1; remaining: 2');
    // What is drawn: the done count, the remaining one beside it; a day with nothing shows two zeros.
    const drawnCounts = (date: string) =>
      page.locator(`.calendar-year .month-cell:not(.outside)[data-calendar-date="${date}"] .year-counts`).evaluate((badge) => `${badge.textContent}|${getComputedStyle(badge, '::after').content}`);
    expect(await drawnCounts('2026-03-10')).toBe('1|"2"');
    expect(await drawnCounts('2026-03-11')).toBe('0 0|none');
    await page.locator('.calendar-year .month-cell:not(.outside)[data-calendar-date="2026-03-10"] .month-day').click();
    await expect.poll(() => periodTitle(page)).toBe('March 10, 2026');
    expect(await dayTitles(page, '2026-03-10')).toEqual(['Open one', 'Open two', 'Done one']);
    await chooseView(page, 'Year');
    await page.getByRole('button', { name: 'April', exact: true }).click();
    await expect.poll(() => periodTitle(page)).toBe('April 2026');
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('a day of many cards draws what its box shows and the rest as it scrolls; a card moved there by the keyboard keeps the focus, and Tab walks on through the day', async () => {
  const profile = app.newProfile('zeku-calendar-many-');
  const { context, page, errors } = await openWorkspace(app.url, profile, { clock: MORNING });
  try {
    const titles = Array.from({ length: 60 }, (_, i) => `Busy ${String(i + 1).padStart(2, '0')}`);
    await seedTasks(page, [{ title: 'Mover', due: '2026-03-04' }, ...titles.map((title) => ({ title, due: '2026-03-05' }))]);
    await openCalendar(page, '3 days');
    const busy = day(page, '2026-03-05');
    await expect.poll(() => dayTitles(page, '2026-03-05').then((shown) => shown.length)).toBeGreaterThan(5);
    const drawn = await dayTitles(page, '2026-03-05');
    // Only a screenful and a little more, in the day's order; the box still scrolls to the rest.
    expect(drawn.length).toBeLessThan(60);
    expect(drawn).toEqual(titles.slice(0, drawn.length));
    const box = busy.locator('.calendar-day-cards');
    expect(await box.evaluate((element) => element.scrollHeight > element.clientHeight)).toBe(true);

    // Tab from the first card walks card by card (and checkbox by checkbox) past the ones first
    // drawn, even pressed faster than frames come: each card and its checkbox are one stop each.
    await calCard(page, 'Busy 01').focus();
    const target = titles[drawn.length + 2];
    await Promise.all(Array.from({ length: 2 * (drawn.length + 2) }, () => page.keyboard.press('Tab')));
    expect(await page.evaluate(() => document.activeElement?.closest('[data-calendar-task-id]')?.querySelector('.card-title')?.textContent)).toBe(target);

    // The projection puts a newcomer last: far below the drawn cards, and still it takes the focus.
    await calCard(page, 'Mover').focus();
    await page.keyboard.press('ArrowRight');
    await expect.poll(async () => (await storedTask(page, 'Mover'))?.due).toBe('2026-03-05');
    await expect.poll(() => page.evaluate(() => document.activeElement?.querySelector('.card-title')?.textContent)).toBe('Mover');
    expect(await page.evaluate(() => document.activeElement?.closest('[data-calendar-date]')?.getAttribute('data-calendar-date'))).toBe('2026-03-05');

    // Scrolled to its end, the day shows every card in order.
    await expect
      .poll(async () => {
        await box.evaluate((element) => element.scrollTo(0, element.scrollHeight));
        return dayTitles(page, '2026-03-05');
      })
      .toEqual([...titles, 'Mover']);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('a move by a week keeps the days both weeks show, with their cards, and a day rising to the tall first row is drawn full in the same commit', async () => {
  const profile = app.newProfile('zeku-calendar-week-');
  const { context, page, errors } = await openWorkspace(app.url, profile, { clock: MORNING });
  try {
    const titles = Array.from({ length: 40 }, (_, i) => `Errand ${String(i + 1).padStart(2, '0')}`);
    await seedTasks(page, titles.map((title) => ({ title, due: '2026-03-12' })));
    await openCalendar(page, 'Week');
    // 2 to 15 March: the 12th is in the second week, whose row is short and has no composers.
    const composers = (date: string) => day(page, date).getByRole('textbox', { name: /^New task for / }).count();
    expect(await composers('2026-03-12')).toBe(0);
    const shortRow = (await dayTitles(page, '2026-03-12')).length;
    expect(shortRow).toBeGreaterThan(0);
    await day(page, '2026-03-12').evaluate((element) => Object.assign(element, { kept: true }));

    // Read as soon as the move is committed, before the browser lays out, observes sizes or paints.
    const committed = await page.evaluate(async () => {
      document.querySelector<HTMLButtonElement>('[data-testid="calendar-toolbar"] button[aria-label="Next period"]')!.click();
      await new Promise<void>((resolve) => queueMicrotask(resolve));
      const element = document.querySelector('[data-testid="calendar"] .calendar-body [data-calendar-date="2026-03-12"]') as (Element & { kept?: boolean }) | null;
      return { kept: element?.kept === true, cards: element?.querySelectorAll('[data-calendar-task-id]').length ?? 0 };
    });
    expect(await periodTitle(page)).toBe('9–22 March 2026');
    // The same element, now in the first row: tall, with its composer, and filled before it is drawn.
    expect(committed.kept).toBe(true);
    expect(committed.cards).toBeGreaterThan(shortRow);
    expect(await composers('2026-03-12')).toBe(1);
    const [tall, short] = await Promise.all(['2026-03-12', '2026-03-19'].map((date) => day(page, date).evaluate((element) => element.getBoundingClientRect())));
    expect(tall!.bottom).toBeLessThan(short!.top);
    expect(tall!.height).toBeGreaterThan(3 * short!.height);
    expect(await dayTitles(page, '2026-03-12')).toEqual(titles.slice(0, committed.cards));
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);

test('a view shown again is the drawing it left, brought up to date, and while another view is shown it takes neither the pointer nor a place among the controls', async () => {
  const profile = app.newProfile('zeku-calendar-kept-');
  const { context, page, errors } = await openWorkspace(app.url, profile, { clock: MORNING });
  try {
    await seedTasks(page, [{ title: 'Dentist', due: '2026-03-10' }]);
    await openCalendar(page, 'Month');
    expect(await dayTitles(page, '2026-03-10')).toEqual(['Dentist']);
    await day(page, '2026-03-10').evaluate((element) => Object.assign(element, { kept: true }));

    await chooseView(page, 'Week');
    // The month stands in the same place after the week in the page, yet the week's day is what a
    // pointer finds there, and the month's day buttons are no controls of the page now.
    const found = await day(page, '2026-03-10').evaluate((element) => {
      const box = element.getBoundingClientRect();
      return element.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));
    });
    expect(found).toBe(true);
    expect(await page.getByRole('button', { name: 'Tuesday, March 10, 2026', exact: true }).count()).toBe(0);
    expect(await calCard(page, 'Dentist').count()).toBe(1);
    // Changed while the month was hidden.
    await seedTasks(page, [{ title: 'Haircut', due: '2026-03-11' }]);
    await expect.poll(() => dayTitles(page, '2026-03-11')).toEqual(['Haircut']);

    // Read as soon as the switch is committed: the month is never painted without what changed.
    const folded = toolbar(page).getByRole('button', { name: 'Calendar view' });
    if ((await folded.count()) > 0) await folded.click();
    const shown = await page.evaluate(async () => {
      const choices = [...document.querySelectorAll<HTMLElement>('[data-testid="calendar-toolbar"] .calendar-tabs button, [role="menuitemradio"]')];
      choices.find((choice) => choice.textContent === 'Month')!.click();
      await new Promise<void>((resolve) => queueMicrotask(resolve));
      const cell = (date: string) => document.querySelector(`[data-testid="calendar"] .calendar-body [data-calendar-date="${date}"]`) as (Element & { kept?: boolean }) | null;
      return { kept: cell('2026-03-10')?.kept === true, titles: [...(cell('2026-03-11')?.querySelectorAll('.card-title') ?? [])].map((title) => title.textContent) };
    });
    expect(shown).toEqual({ kept: true, titles: ['Haircut'] });
    expect(await page.getByRole('button', { name: 'Tuesday, March 10, 2026', exact: true }).count()).toBe(1);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 90_000);
