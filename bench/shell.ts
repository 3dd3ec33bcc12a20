// The shell's own costs: cold start to the interface's first paint, resident memory with the
// empty interface, and the command round trip. Prints its figures; it asserts nothing.
import { readFileSync } from 'node:fs';
import { childPids, ShellHarness } from '../tests/e2e/support/shell';

const STARTS = 5;
const CALLS = 1000;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)]!;
}

function residentKiB(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/VmRSS:\s+(\d+)/)?.[1] ?? 0);
}

function processName(pid: number): string {
  return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
}

const harness = await ShellHarness.start();
try {
  const startMs: number[] = [];
  for (let i = 0; i < STARTS; i++) {
    const requested = Date.now();
    const shell = await harness.launch();
    const firstPaint = await shell.execute<number | null>(
      `const paint = performance.getEntriesByType('paint')[0];
       return paint ? performance.timeOrigin + paint.startTime : null;`,
    );
    if (firstPaint === null) throw new Error('the engine reported no paint');
    startMs.push(firstPaint - requested);

    if (i === STARTS - 1) {
      // Let the page settle before reading memory.
      await new Promise((r) => setTimeout(r, 1000));
      const [shellPid] = harness.shellPids();
      const processes = [shellPid!, ...childPids(shellPid!)];
      let total = 0;
      for (const pid of processes) {
        const kib = residentKiB(pid);
        total += kib;
        console.log(`resident ${processName(pid).padEnd(20)} ${(kib / 1024).toFixed(1)} MiB`);
      }
      console.log(`resident total                ${(total / 1024).toFixed(1)} MiB`);

      const samples = await shell.executeAsync<number[]>(
        `const [calls, done] = arguments;
         (async () => {
           const channel = window.webkit.messageHandlers.zeku;
           const times = [];
           for (let i = 0; i < calls; i++) {
             const t = performance.now();
             await channel.postMessage({ cmd: 'biometric_state', args: {} });
             times.push(performance.now() - t);
           }
           return times;
         })().then(done, (e) => done([String(e)]));`,
        [CALLS],
      );
      const total1000 = samples.reduce((a, b) => a + b, 0);
      console.log(
        `round trip over ${CALLS} calls: median ${median(samples).toFixed(3)} ms, p99 ${percentile(samples, 99).toFixed(3)} ms, mean ${(total1000 / CALLS).toFixed(3)} ms`,
      );
    }
    await shell.close();
  }
  console.log(
    `cold start to first paint over ${STARTS} starts (from the start request, driver included): median ${median(startMs).toFixed(0)} ms, max ${Math.max(...startMs).toFixed(0)} ms`,
  );
} finally {
  await harness.close();
}
