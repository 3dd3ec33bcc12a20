// The calendar over 5,000 dated tasks in Debian's Chromium: switching between its five views and
// moving a period forward and back in each. Prints its figures; it asserts nothing. It runs twice:
// with frames paced by the display's 60 Hz tick, as a person sees them, and unpaced, where a frame
// is drawn as soon as the work is done, so "until the next frame" shows our own work and its paint.
// Beside ours, the browser alone drawing the same markup shows the floor this machine sets.
import { loadavg } from 'node:os';
import * as Y from 'yjs';
import { Workspace } from '../core/workspace';
import { populateWorkspace } from './fixtures/workspaceFixture';
import { ms, percentile, UNPACED_FRAMES, type BenchTiming } from './fixtures/figures';
import { openBenchBrowser } from './fixtures/benchBrowser';
import { mainThreadTimes } from './fixtures/mainThreadTime';
import type { BrowserContext, Page } from 'playwright-core';

const ROUNDS = 6;
const MOVES = 5;
const VIEWS = ['Day', '3 days', 'Week', 'Month', 'Year'];
// The fixture's dates run from early December 2023 to the end of May 2024; the page's today is
// in the middle, so every view starts among the tasks.
const TODAY = new Date(2024, 2, 1, 10, 0);

const workspace = new Workspace();
populateWorkspace(workspace, { notes: 100, tasks: 5_000, projects: 24 });
// Every task gets a date, spread over the fixture's half year as the fixture spreads its own.
workspace.transact(() => {
  let n = 0;
  for (const task of workspace.listTasks()) {
    n++;
    if (task.due === undefined && task.kind !== 'cycle') workspace.updateTask(task.id, { due: new Date(Date.UTC(2023, 11, 2 + ((n * 37) % 180))).toISOString().slice(0, 10) });
  }
});
const dated = workspace.calendarTasks().length;
const rootUpdate = Y.encodeStateAsUpdate(workspace.doc);

const PACINGS = [
  { name: 'paced', what: 'frames on the display\'s 60 Hz tick; "until the next frame" holds up to 16.7 ms of waiting for it', args: [] as readonly string[], traced: true },
  { name: 'unpaced', what: 'a frame drawn as soon as the work is done; "until the next frame" is our own work and its paint', args: UNPACED_FRAMES, traced: false },
];

console.log(`Chromium, ${dated.toLocaleString('en')} dated tasks (the fixture's 5,000 with a date each, cycles aside), today ${TODAY.toDateString()}:`);
for (const pacing of PACINGS) {
  console.log(`\n[${pacing.name}] ${pacing.what}`);
  await measure(pacing.args, pacing.traced);
}

async function measure(args: readonly string[], traced: boolean) {
  const bench = await openBenchBrowser('calendar', args);
  const { context } = bench;
  try {
    await (await bench.seedRoot(rootUpdate)).close();
    await context.clock.install({ time: TODAY });
    const page = await context.newPage();
    // Wide enough for the view tabs beside the library and the tasks column.
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.goto(bench.url);
    await page.getByRole('button', { name: 'Open calendar' }).click({ timeout: 60_000 });
    await page.getByTestId('calendar-toolbar').getByRole('group', { name: 'Calendar view' }).waitFor();

    const figures = await page.evaluate(
      async ({ rounds, moves, views }) => {
        const { nextFrame, until } = (window as unknown as { __benchTiming: BenchTiming }).__benchTiming;
        const toolbar = () => document.querySelector<HTMLElement>('[data-testid="calendar-toolbar"]')!;
        const tab = (name: string) => [...toolbar().querySelectorAll<HTMLButtonElement>('.calendar-tabs button')].find((b) => b.textContent === name)!;
        const title = () => document.querySelector('[data-testid="calendar-title"]')!.textContent;
        const cards = () => document.querySelectorAll('.calendar-body [data-calendar-task-id]').length;
        const switches: [number, number][] = [];
        const firstShown: Record<string, [number, number]> = {};
        const switchesByView: Record<string, [number, number][]> = {};
        const movesByView: Record<string, [number, number][]> = {};
        const cardsByView: Record<string, number> = {};
        for (let round = 0; round < rounds; round++) {
          for (const name of views) {
            await nextFrame();
            const started = performance.now();
            tab(name).click();
            const pair = await until(() => tab(name).getAttribute('aria-pressed') === 'true', started);
            // A view's first showing also compiles its code and resolves its styles: printed apart.
            if (round === 0) firstShown[name] = pair;
            else {
              switches.push(pair);
              (switchesByView[name] ??= []).push(pair);
            }
            cardsByView[name] = cards();
            if (round > 0) continue;
            const list: [number, number][] = (movesByView[name] = []);
            for (const label of ['Next period', 'Previous period']) {
              for (let i = 0; i < moves; i++) {
                const before = title();
                await nextFrame();
                const at = performance.now();
                toolbar().querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`)!.click();
                list.push(await until(() => title() !== before, at));
              }
            }
          }
        }
        return { switches, firstShown, switchesByView, movesByView, cardsByView };
      },
      { rounds: ROUNDS, moves: MOVES, views: VIEWS },
    );

    const shown = (pairs: [number, number][]) => pairs.map((p) => p[0]);
    const framed = (pairs: [number, number][]) => pairs.map((p) => p[1]);
    const line = (pairs: [number, number][]) =>
      `until shown p50 ${ms(percentile(shown(pairs), 50))}, p95 ${ms(percentile(shown(pairs), 95))}; until the next frame p50 ${ms(percentile(framed(pairs), 50))}, p95 ${ms(percentile(framed(pairs), 95))}   [target < 50 ms]`;
    console.log(`(machine load average over the last minute: ${loadavg()[0]!.toFixed(1)}; times are wall-clock and suffer from other work on the machine)`);
    console.log(`  switching views (${figures.switches.length}, round robin over ${VIEWS.join(', ')}, each view shown once before): ${line(figures.switches)}`);
    console.log(`  the first showing of each view, until the next frame: ${VIEWS.map((name) => `${name} ${ms(figures.firstShown[name]![1])}`).join(', ')}`);
    const allMoves = Object.values(figures.movesByView).flat();
    console.log(`  moving a period (${allMoves.length}, ${MOVES} forward and ${MOVES} back in each view): ${line(allMoves)}`);
    for (const name of VIEWS) console.log(`    ${name.padEnd(7)} (${String(figures.cardsByView[name]).padStart(4)} cards drawn) switching to it: ${line(figures.switchesByView[name]!)}`);
    for (const name of VIEWS) console.log(`    ${name.padEnd(7)} moving: ${line(figures.movesByView[name]!)}`);

    // The same steps again, traced: the main thread's CPU time until the next frame (once: pacing
    // changes the waiting, not the work).
    if (traced) await mainThreadCpu(context, page);
    await bareMarkup(page, figures.switchesByView, figures.movesByView);
  } finally {
    await bench.close();
  }
}

/**
 * The browser alone: each view's markup as we draw it, for four periods, taken from the page and
 * put back with innerHTML into a body of the same class, with no framework and no script of ours.
 * Every step builds the whole view anew, where ours keeps what did not change: it shows what this
 * machine's browser needs to parse, style, lay out and paint that much of a calendar.
 */
async function bareMarkup(page: Page, ourSwitches: Record<string, [number, number][]>, ourMoves: Record<string, [number, number][]>) {
  const bare = await page.evaluate(
    async ({ views, rounds }) => {
      const { nextFrame, until } = (window as unknown as { __benchTiming: BenchTiming }).__benchTiming;
      const toolbar = () => document.querySelector<HTMLElement>('[data-testid="calendar-toolbar"]')!;
      const tab = (name: string) => [...toolbar().querySelectorAll<HTMLButtonElement>('.calendar-tabs button')].find((b) => b.textContent === name)!;
      const body = () => document.querySelector<HTMLElement>('.calendar-body')!;
      const settle = async () => {
        for (let i = 0; i < 3; i++) await nextFrame();
      };
      const markup: Record<string, string[]> = {};
      for (const name of views) {
        tab(name).click();
        await settle();
        const periods = (markup[name] = [body().innerHTML]);
        for (let i = 1; i < 4; i++) {
          toolbar().querySelector<HTMLButtonElement>('button[aria-label="Next period"]')!.click();
          await settle();
          periods.push(body().innerHTML);
        }
      }
      const ours = body();
      const copy = ours.cloneNode(false) as HTMLElement;
      ours.style.display = 'none';
      ours.after(copy);
      const switches: Record<string, [number, number][]> = {};
      const moves: Record<string, [number, number][]> = {};
      const put = async (html: string) => {
        await nextFrame();
        const at = performance.now();
        copy.innerHTML = html;
        return until(() => true, at);
      };
      for (let round = 0; round < rounds; round++) {
        for (const name of views) {
          (switches[name] ??= []).push(await put(markup[name]![round % 4]!));
          for (let i = 1; i < 4; i++) (moves[name] ??= []).push(await put(markup[name]![(round + i) % 4]!));
        }
      }
      copy.remove();
      ours.style.display = '';
      return { switches, moves, sizes: Object.fromEntries(views.map((name) => [name, markup[name]![0]!.length])) };
    },
    { views: VIEWS, rounds: ROUNDS },
  );
  const p95 = (pairs: [number, number][]) => percentile(pairs.map((p) => p[1]), 95);
  const line = (pairs: [number, number][]) => `until the next frame p50 ${ms(percentile(pairs.map((p) => p[1]), 50))}, p95 ${ms(p95(pairs))}`;
  console.log('  the browser alone: the same markup put in with innerHTML, each step building the view anew, no script of ours:');
  for (const name of VIEWS) {
    const [switches, moves] = [bare.switches[name]!, bare.moves[name]!];
    console.log(`    ${name.padEnd(7)} (${Math.round(bare.sizes[name]! / 1000)} kB of markup) switching to it: ${line(switches)}; ours / bare at p95 ${(p95(ourSwitches[name]!) / p95(switches)).toFixed(2)}×`);
    console.log(`    ${name.padEnd(7)} moving: ${line(moves)}; ours / bare at p95 ${(p95(ourMoves[name]!) / p95(moves)).toFixed(2)}×`);
  }
}

async function mainThreadCpu(context: BrowserContext, page: Page) {
  const cpu = await mainThreadTimes(context, page, () =>
    page.evaluate(
      async ({ rounds, views }) => {
        const { nextFrame, until } = (window as unknown as { __benchTiming: BenchTiming }).__benchTiming;
        const mark = (name: string, edge: 'start' | 'end') => console.timeStamp(`${edge}:${name}`);
        const toolbar = () => document.querySelector<HTMLElement>('[data-testid="calendar-toolbar"]')!;
        const tab = (name: string) => [...toolbar().querySelectorAll<HTMLButtonElement>('.calendar-tabs button')].find((b) => b.textContent === name)!;
        const title = () => document.querySelector('[data-testid="calendar-title"]')!.textContent;
        for (let round = 0; round < rounds; round++) {
          for (const name of views) {
            await nextFrame();
            mark(`switch:${name}:${round}`, 'start');
            tab(name).click();
            await until(() => tab(name).getAttribute('aria-pressed') === 'true', 0);
            mark(`switch:${name}:${round}`, 'end');
            for (const label of ['Next period', 'Previous period']) {
              const before = title();
              await nextFrame();
              mark(`move:${name}:${round}:${label}`, 'start');
              toolbar().querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`)!.click();
              await until(() => title() !== before, 0);
              mark(`move:${name}:${round}:${label}`, 'end');
            }
          }
        }
      },
      { rounds: 3, views: VIEWS },
    ),
  );
  const of = (prefix: string) => [...cpu].filter(([name]) => name.startsWith(prefix)).map(([, value]) => value);
  const cpuLine = (values: number[]) => `p50 ${ms(percentile(values, 50))}, p95 ${ms(percentile(values, 95))}`;
  console.log(`  main-thread CPU time until the next frame (thread time: waits for a core left out; machine load now ${loadavg()[0]!.toFixed(1)}):`);
  console.log(`    switching views (${of('switch:').length}): ${cpuLine(of('switch:'))}; moving a period (${of('move:').length}): ${cpuLine(of('move:'))}`);
  for (const name of VIEWS) console.log(`    ${name.padEnd(7)} switching to it ${cpuLine(of(`switch:${name}:`))}; moving ${cpuLine(of(`move:${name}:`))}`);
}
