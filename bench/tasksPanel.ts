// The tasks column over the fixture's 5,000 tasks in 24 projects, in Debian's Chromium: the first
// render of the whole tree (every project and branch open), the re-render after ticking one task,
// an in-place search keystroke, and the frames while a task is dragged down the long list with
// the list scrolling under it. Prints its figures; it asserts nothing.
import { loadavg } from 'node:os';
import { Workspace } from '../core/workspace';
import { populateWorkspace } from './fixtures/workspaceFixture';
import * as Y from 'yjs';
import { ms, percentile, type BenchTiming } from './fixtures/figures';
import { openBenchBrowser } from './fixtures/benchBrowser';

const ROUNDS = 5;
const TYPED = ['plan', 'review garden', 'zzz'];


const workspace = new Workspace();
const summary = populateWorkspace(workspace, { notes: 100, tasks: 5_000, projects: 24 });
const rootUpdate = Y.encodeStateAsUpdate(workspace.doc);
const projectIds = workspace.listProjects().map((project) => project.id);
const branchIds = workspace.listTasks().map((task) => task.id);

const bench = await openBenchBrowser('tasks');
const { context } = bench;
try {
  await (await bench.seedRoot(rootUpdate)).close();

  const page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 820 });
  await page.goto(bench.url);
  await page.locator('[data-testid="tasks-panel"]').waitFor({ timeout: 60_000 });
  const live = await page.locator('[data-testid="tasks-panel"]').getAttribute('data-task-count');

  const figures = await page.evaluate(
    async ({ rounds, typed, projects, branches }) => {
      const panel = () => document.querySelector<HTMLElement>('[data-testid="tasks-panel"]')!;
      const { nextFrame, until } = (window as unknown as { __benchTiming: BenchTiming }).__benchTiming;
      const toggle = () => [...panel().querySelectorAll<HTMLButtonElement>('.tasks-top button')].find((b) => /all branches/.test(b.getAttribute('aria-label') ?? ''))!;
      const rowsShown = () => panel().querySelectorAll('.task-row').length;

      // The whole tree: every project and every branch open, drawn from scratch.
      const whole: [number, number][] = [];
      for (let i = 0; i < rounds; i++) {
        if (toggle().getAttribute('aria-pressed') === 'true') {
          toggle().click();
          await until(() => toggle().getAttribute('aria-pressed') === 'false', performance.now());
        }
        await nextFrame();
        const started = performance.now();
        toggle().click();
        whole.push(await until(() => toggle().getAttribute('aria-pressed') === 'true' && rowsShown() > 10, started));
      }
      const height = panel().querySelector<HTMLElement>('.virtual-space')!.style.height;

      // Nothing to do: how long the next frame takes to come when no work stands in its way.
      const idle: [number, number][] = [];
      for (let i = 0; i < rounds * 4; i++) {
        await nextFrame();
        idle.push(await until(() => true, performance.now()));
      }

      // Ticking one task on screen, and back.
      const ticks: [number, number][] = [];
      for (let i = 0; i < rounds * 2; i++) {
        const box = panel().querySelectorAll<HTMLInputElement>('.task-row .task-check')[3]!;
        const want = !box.checked;
        const id = box.closest<HTMLElement>('[data-task-id]')!.dataset.taskId!;
        await nextFrame();
        const started = performance.now();
        box.click();
        ticks.push(await until(() => panel().querySelector<HTMLInputElement>(`[data-task-id="${id}"] .task-check`)?.checked === want, started));
      }

      // In-place search, one keystroke at a time.
      const searchButton = [...panel().querySelectorAll<HTMLButtonElement>('.tasks-top button')].find((b) => b.getAttribute('aria-label') === 'Search tasks')!;
      searchButton.click();
      await nextFrame();
      const input = panel().querySelector<HTMLInputElement>('.tasks-compose')!;
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      const keys: [number, number][] = [];
      for (const phrase of typed) {
        for (let n = 1; n <= phrase.length; n++) {
          const query = phrase.slice(0, n);
          await nextFrame();
          const started = performance.now();
          setValue.call(input, query);
          input.dispatchEvent(new Event('input', { bubbles: true }));
          keys.push(await until(() => panel().dataset.shownQuery === query, started));
        }
        setValue.call(input, '');
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await nextFrame();
      }
      searchButton.click();
      await nextFrame();
      void projects;
      void branches;
      return { whole, ticks, keys, idle, height };
    },
    { rounds: ROUNDS, typed: TYPED, projects: projectIds.length, branches: branchIds.length },
  );

  // A drag down the long list: pressed on the first row, held near the bottom edge while the
  // list scrolls under the pointer, moved back up and dropped nowhere (Escape).
  await page.evaluate(() => {
    const frames: number[] = [];
    (window as unknown as { __frames: number[] }).__frames = frames;
    let last = 0;
    const step = (now: number) => {
      if (last !== 0) frames.push(now - last);
      last = now;
      if ((window as unknown as { __stopFrames?: boolean }).__stopFrames) return;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  const list = (await page.locator('[data-testid="tasks-panel"] .tasks-scroll').boundingBox())!;
  const first = (await page.locator('[data-testid="tasks-panel"] .task-row').first().boundingBox())!;
  const x = first.x + first.width * 0.4;
  await page.mouse.move(x, first.y + first.height / 2);
  await page.mouse.down();
  await page.mouse.move(x, list.y + list.height / 2, { steps: 20 });
  await page.mouse.move(x, list.y + list.height - 4, { steps: 10 });
  const scrolledFrom = await page.locator('[data-testid="tasks-panel"] .tasks-scroll').evaluate((el) => el.scrollTop);
  for (let i = 0; i < 60; i++) await page.mouse.move(x, list.y + list.height - 4 - (i % 3), { steps: 1 });
  await page.waitForTimeout(1500);
  const scrolledTo = await page.locator('[data-testid="tasks-panel"] .tasks-scroll').evaluate((el) => el.scrollTop);
  await page.mouse.move(x, list.y + list.height / 2, { steps: 30 });
  await page.keyboard.press('Escape');
  await page.mouse.up();
  const frames = await page.evaluate(() => {
    (window as unknown as { __stopFrames: boolean }).__stopFrames = true;
    return (window as unknown as { __frames: number[] }).__frames;
  });

  const shown = (pairs: [number, number][]) => pairs.map((p) => p[0]);
  const framed = (pairs: [number, number][]) => pairs.map((p) => p[1]);
  console.log(`(machine load average over the last minute: ${loadavg()[0]!.toFixed(1)}; frame times are wall-clock and suffer from other work on the machine)`);
  console.log(`Chromium, the fixture's ${summary.tasks.toLocaleString('en')} tasks in ${summary.projects} projects (${live} left after start-up's upkeep purged the expired trash), whole tree ${figures.height} tall:`);
  console.log(`  first render of the whole tree (${figures.whole.length}, every project and branch opened at once): until shown median ${ms(percentile(shown(figures.whole), 50))}, max ${ms(Math.max(...shown(figures.whole)))}; until the next frame median ${ms(percentile(framed(figures.whole), 50))}, max ${ms(Math.max(...framed(figures.whole)))}   [target < 100 ms]`);
  console.log(`  the next frame with nothing to do (${figures.idle.length}): median ${ms(percentile(framed(figures.idle), 50))}, p95 ${ms(percentile(framed(figures.idle), 95))}   [the floor of every "until the next frame" below]`);
  console.log(`  re-render after ticking one task (${figures.ticks.length}): until shown median ${ms(percentile(shown(figures.ticks), 50))}, p95 ${ms(percentile(shown(figures.ticks), 95))}; until the next frame p95 ${ms(percentile(framed(figures.ticks), 95))}   [target < 16 ms]`);
  console.log(`  in-place search keystroke (${figures.keys.length}): until shown median ${ms(percentile(shown(figures.keys), 50))}, p95 ${ms(percentile(shown(figures.keys), 95))}; until the next frame p95 ${ms(percentile(framed(figures.keys), 95))}   [target < 16 ms]`);
  console.log(`  dragging over the long list (${frames.length} frames, the list auto-scrolled ${Math.round(scrolledTo - scrolledFrom)} px): longest frame ${ms(Math.max(...frames))}, p95 ${ms(percentile(frames, 95))}, frames over 32 ms: ${frames.filter((f) => f > 32).length}   [target: none > 32 ms]`);
} finally {
  await bench.close();
}
