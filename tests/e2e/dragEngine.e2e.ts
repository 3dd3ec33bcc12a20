// The drag engine's thresholds with real input: a few pixels are a click, twenty a drag; Escape
// cancels; holding near an edge scrolls; a held finger drags and a flick scrolls; and what was
// moved survives a restart and is seen from a second window of the same profile.
import { expect, test } from 'vitest';
import { launchChromium } from './support/browser';
import { useTestApp } from './support/testBuild';
import { openWorkspace, PLAIN_INSTALLATION_SCRIPT } from './support/workspace';
import { Finger, mouseDrag, pointIn } from './support/pointer';
import { seedTasks, taskRow, treeShape } from './support/tasks';

const app = useTestApp();
const scrollTop = (page: import('playwright-core').Page) => page.locator('[data-testid="tasks-panel"] .tasks-scroll').evaluate((el) => el.scrollTop);

test('3 px is a click and 20 px a drag; Escape cancels; holding near the bottom edge scrolls the list; the moves survive a restart and show in a second window', async () => {
  const profile = app.newProfile('zeku-drag-');
  let { context, page, errors } = await openWorkspace(app.url, profile);
  try {
    const [alpha] = await seedTasks(page, [{ title: 'Alpha' }, { title: 'Beta' }]);
    await seedTasks(page, [{ title: 'Inner', parentId: alpha }]);
    await expect.poll(() => treeShape(page)).toEqual(['0 Alpha', '0 Beta']);

    // 3 px: a click, which opens the branch. 20 px and back onto the row: a drag, which does nothing.
    const alphaPoint = await pointIn(taskRow(page, 'Alpha'), 0.5, 0.4);
    await mouseDrag(page, alphaPoint, { x: alphaPoint.x + 3, y: alphaPoint.y }, { steps: 3 });
    await expect.poll(() => treeShape(page)).toEqual(['0 Alpha', '1 Inner', '0 Beta']);
    await mouseDrag(page, alphaPoint, { x: alphaPoint.x + 20, y: alphaPoint.y }, { steps: 5 });
    await page.waitForTimeout(300);
    expect(await treeShape(page)).toEqual(['0 Alpha', '1 Inner', '0 Beta']);
    expect(await page.locator('.task-row.dragging, .drop-inside, .drop-before, .drop-after').count()).toBe(0);

    // Escape in the middle of a drag leaves everything where it was.
    await mouseDrag(page, await pointIn(taskRow(page, 'Beta'), 0.5, 0.4), await pointIn(taskRow(page, 'Alpha'), 0.1, 0.4), { release: false });
    await expect.poll(() => taskRow(page, 'Alpha').getAttribute('class')).toContain('drop-before');
    await page.keyboard.press('Escape');
    await page.mouse.up();
    await page.waitForTimeout(200);
    expect(await treeShape(page)).toEqual(['0 Alpha', '1 Inner', '0 Beta']);

    // A long list: held near its bottom edge, it scrolls; closer to the edge, faster.
    await seedTasks(page, Array.from({ length: 60 }, (_, i) => ({ title: `Row ${i + 1}` })));
    await expect.poll(() => taskRow(page, 'Row 1').count()).toBe(1);
    const list = await page.locator('[data-testid="tasks-panel"] .tasks-scroll').boundingBox();
    const start = await pointIn(taskRow(page, 'Beta'), 0.5, 0.4);
    await mouseDrag(page, start, { x: start.x, y: list!.y + list!.height - 40 }, { release: false });
    const top0 = await scrollTop(page);
    await page.waitForTimeout(400);
    const slow = (await scrollTop(page)) - top0;
    await page.mouse.move(start.x, list!.y + list!.height - 3);
    const top1 = await scrollTop(page);
    await page.waitForTimeout(400);
    const fast = (await scrollTop(page)) - top1;
    await page.keyboard.press('Escape');
    await page.mouse.up();
    expect(slow).toBeGreaterThan(0);
    expect(fast).toBeGreaterThan(slow);

    // A real move, then a restart of the browser over the same profile.
    await page.locator('[data-testid="tasks-panel"] .tasks-scroll').evaluate((el) => (el.scrollTop = 0));
    await mouseDrag(page, await pointIn(taskRow(page, 'Beta'), 0.5, 0.4), await pointIn(taskRow(page, 'Alpha'), 0.1, 0.4));
    await expect.poll(async () => (await treeShape(page)).slice(0, 3)).toEqual(['0 Beta', '0 Alpha', '1 Inner']);
    expect(errors).toEqual([]);
    await context.close();
    ({ context, page, errors } = await openWorkspace(app.url, profile));
    await expect.poll(async () => (await treeShape(page)).slice(0, 3)).toEqual(['0 Beta', '0 Alpha', '1 Inner']);

    // A second window of the profile opens on the same tree, and finds a move made in the first.
    const second = await context.newPage();
    await second.setViewportSize({ width: 1280, height: 820 });
    await second.goto(app.url);
    await second.getByTestId('workspace').waitFor();
    await expect.poll(async () => (await treeShape(second)).slice(0, 3)).toEqual(['0 Beta', '0 Alpha', '1 Inner']);
    await mouseDrag(page, await pointIn(taskRow(page, 'Alpha'), 0.5, 0.4), await pointIn(taskRow(page, 'Beta'), 0.1, 0.4));
    await expect.poll(async () => (await treeShape(page)).slice(0, 3)).toEqual(['0 Alpha', '1 Inner', '0 Beta']);
    await second.reload();
    await expect.poll(async () => (await treeShape(second)).slice(0, 3)).toEqual(['0 Alpha', '1 Inner', '0 Beta']);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 120_000);

test('a finger held 300 ms on a row drags it; a quick flick scrolls the list and moves nothing', async () => {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ hasTouch: true, viewport: { width: 1280, height: 820 } });
    // The page's clock is the test's, so the hold is timed exactly however busy the machine is.
    await context.clock.install();
    await context.addInitScript(PLAIN_INSTALLATION_SCRIPT);
    const page = await context.newPage();
    await page.goto(app.url);
    await page.getByTestId('workspace').waitFor();
    await seedTasks(page, [{ title: 'Alpha' }, { title: 'Beta' }, ...Array.from({ length: 60 }, (_, i) => ({ title: `Row ${i + 1}` }))]);
    await expect.poll(() => taskRow(page, 'Beta').count()).toBe(1);
    const finger = await Finger.on(page);

    const from = await pointIn(taskRow(page, 'Beta'), 0.5, 0.4);
    const onto = await pointIn(taskRow(page, 'Alpha'), 0.5, 0.4);
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await finger.down(from);
    await page.clock.runFor(250);
    expect(await page.locator('.task-row.dragging').count()).toBe(0);
    await page.clock.runFor(50);
    await expect.poll(() => page.locator('.task-row.dragging').count()).toBe(1);
    await page.clock.resume();
    await finger.move(from, onto);
    await finger.up();
    await expect.poll(async () => (await treeShape(page)).slice(0, 3)).toEqual(['0 Alpha', '1 Beta', '0 Row 1']);

    const flickFrom = await pointIn(taskRow(page, 'Row 5'), 0.5, 0.4);
    const flickTo = { x: flickFrom.x, y: flickFrom.y - 200 };
    await finger.down(flickFrom);
    await finger.move(flickFrom, flickTo, 10);
    await finger.up();
    await expect.poll(() => scrollTop(page)).toBeGreaterThan(50);
    await page.waitForTimeout(400);
    await page.locator('[data-testid="tasks-panel"] .tasks-scroll').evaluate((el) => (el.scrollTop = 0));
    await expect.poll(async () => (await treeShape(page)).slice(0, 4)).toEqual(['0 Alpha', '1 Beta', '0 Row 1', '0 Row 2']);
    expect(await page.evaluate(() => document.querySelectorAll('.dragging').length)).toBe(0);
    await context.close();
  } finally {
    await browser.close();
  }
}, 90_000);
