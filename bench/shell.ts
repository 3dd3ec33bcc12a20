// The shell's own costs: cold start to the interface's first paint, resident memory with the
// empty interface, and the command round trip. Prints its figures; it asserts nothing.
import { childPids, ShellHarness } from '../tests/e2e/support/shell';
import { median, percentile } from './fixtures/figures';
import { newestShellPid, processName, processStartEpochMs, residentKiB } from './fixtures/processes';

const STARTS = 5;
const CALLS = 1000;
// The page's clock ticks in whole milliseconds, too coarse for one call: each sample is the mean
// of a batch.
const BATCH = 20;

const harness = await ShellHarness.start();
try {
  const startMs: number[] = [];
  const fromProcessMs: number[] = [];
  const fromNavigationMs: number[] = [];
  for (let i = 0; i < STARTS; i++) {
    const requested = Date.now();
    const shell = await harness.launch();
    // The engine files its paint entry a little after the paint itself, so wait for it.
    const firstPaint = await shell.executeAsync<number | null>(
      `const done = arguments[arguments.length - 1];
       const deadline = Date.now() + 5000;
       (function look() {
         const paint = performance.getEntriesByType('paint')[0];
         if (paint) done(performance.timeOrigin + paint.startTime);
         else if (Date.now() > deadline) done(null);
         else setTimeout(look, 20);
       })();`,
    );
    if (firstPaint === null) throw new Error('the engine reported no paint');
    startMs.push(firstPaint - requested);
    fromProcessMs.push(firstPaint - processStartEpochMs(newestShellPid(harness)));
    fromNavigationMs.push(await shell.execute<number>(`return performance.getEntriesByType('paint')[0].startTime;`));

    if (i === STARTS - 1) {
      // Let the page settle before reading memory.
      await new Promise((r) => setTimeout(r, 1000));
      const shellPid = newestShellPid(harness);
      const processes = [shellPid, ...childPids(shellPid)];
      let total = 0;
      for (const pid of processes) {
        const kib = residentKiB(pid);
        total += kib;
        console.log(`resident ${processName(pid).padEnd(20)} ${(kib / 1024).toFixed(1)} MiB`);
      }
      console.log(`resident total                ${(total / 1024).toFixed(1)} MiB`);

      const samples = await shell.executeAsync<number[]>(
        `const [calls, batch, done] = arguments;
         (async () => {
           const channel = window.webkit.messageHandlers.zeku;
           const means = [];
           for (let i = 0; i < calls; i += batch) {
             const t = performance.now();
             for (let j = 0; j < batch; j++) await channel.postMessage({ cmd: 'biometric_state', args: {} });
             means.push((performance.now() - t) / batch);
           }
           return means;
         })().then(done, (e) => done([String(e)]));`,
        [CALLS, BATCH],
      );
      const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
      console.log(
        `round trip over ${CALLS} calls (${samples.length} batches of ${BATCH}): median ${median(samples).toFixed(3)} ms, p99 ${percentile(samples, 99).toFixed(3)} ms, mean ${mean.toFixed(3)} ms`,
      );
    }
    await shell.close();
  }
  const line = (what: string, values: number[]) =>
    console.log(`first paint ${what}: median ${median(values).toFixed(0)} ms, max ${Math.max(...values).toFixed(0)} ms`);
  console.log(`over ${STARTS} cold starts:`);
  line('from the shell process starting', fromProcessMs);
  line('from the page starting to load', fromNavigationMs);
  line('from the start request (WebDriver included)', startMs);
} finally {
  await harness.close();
}
