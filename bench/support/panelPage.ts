// What the notes panel benchmarks measure inside the page, in Chromium and in the real shell alike.
// The function is sent to the page as source text, so it refers to nothing outside itself.
import { median, ms, percentile } from './stats';

export interface PanelTimings {
  /** [until the list shows it, until the next frame] per tag filter switch, in ms. */
  filters: [number, number][];
  /** The same per search keystroke. */
  keys: [number, number][];
  /** Frame lengths while scrolling the whole list. */
  frames: number[];
  rows: number;
}

/** Prepended to the function's source where the page lacks the helper tsx names functions with. */
export const NAME_HELPER = 'globalThis.__name ??= (fn) => fn;';

/**
 * From each action until the list shows what it was asked for, and until the next frame after
 * that: tag filter switches, the typed search keystrokes, then scrolling top to bottom.
 */
export async function measurePanel(typed: string[]): Promise<PanelTimings> {
  const list = () => document.querySelector<HTMLElement>('.notes-list')!;
  const channel = new MessageChannel();
  const tick = () =>
    new Promise<void>((resolve) => {
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    });
  const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  async function until(check: () => boolean, started: number): Promise<[number, number]> {
    while (!check()) await tick();
    const shown = performance.now() - started;
    await nextFrame();
    return [shown, performance.now() - started];
  }
  const filters: [number, number][] = [];
  const tagRow = (name: string) => [...document.querySelectorAll<HTMLElement>('.tag-tree-row')].find((row) => row.dataset.tagBranch === name)!;
  const allRow = document.querySelector<HTMLElement>('[data-tag-root]')!;
  for (let round = 0; round < 5; round++) {
    for (const [element, expected] of [[tagRow('work'), 'tag:work'], [tagRow('home'), 'tag:home'], [tagRow('reading'), 'tag:reading'], [allRow, 'all']] as const) {
      await nextFrame();
      const started = performance.now();
      element.click();
      filters.push(await until(() => list().dataset.shownFilter === expected, started));
    }
  }
  const input = document.querySelector<HTMLInputElement>('.notes-list-header input')!;
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  const keys: [number, number][] = [];
  for (const query of typed) {
    await nextFrame();
    const started = performance.now();
    setValue.call(input, query);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    keys.push(await until(() => list().dataset.shownQuery === query, started));
  }
  setValue.call(input, '');
  input.dispatchEvent(new Event('input', { bubbles: true }));
  await until(() => list().dataset.shownQuery === '', performance.now());
  const box = document.querySelector<HTMLElement>('.notes-scroll')!;
  const rows = box.scrollHeight / 60;
  const frames: number[] = [];
  await new Promise<void>((resolve) => {
    let last = 0;
    const step = (now: number) => {
      if (last !== 0) frames.push(now - last);
      last = now;
      if (box.scrollTop + box.clientHeight >= box.scrollHeight) return resolve();
      box.scrollTop += 1200;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  return { filters, keys, frames, rows };
}

/** Prints the filter, keystroke and scrolling figures with their targets. */
export function printPanelTimings(timings: PanelTimings): void {
  const shown = timings.filters.map((f) => f[0]);
  const framed = timings.filters.map((f) => f[1]);
  console.log(`  tag filter switch (${timings.filters.length}): until the list shows it median ${ms(median(shown))}, max ${ms(Math.max(...shown))}; until the next frame median ${ms(median(framed))}, max ${ms(Math.max(...framed))}   [target < 50 ms]`);
  console.log(`  search keystroke (${timings.keys.length}): until the list shows it p50 ${ms(median(timings.keys.map((k) => k[0])))}, p95 ${ms(percentile(timings.keys.map((k) => k[0]), 95))}; until the next frame p95 ${ms(percentile(timings.keys.map((k) => k[1]), 95))}   [target p95 < 16 ms]`);
  console.log(`  scrolling ${Math.round(timings.rows).toLocaleString('en')} rows top to bottom (${timings.frames.length} frames): longest frame ${ms(Math.max(...timings.frames))}, p95 ${ms(percentile(timings.frames, 95))}   [target: none > 32 ms]`);
}
