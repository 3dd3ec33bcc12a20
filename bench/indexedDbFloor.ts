// The floor under every operation that touches each note body's own database: with nothing of the
// application in the page, create 10,000 IndexedDB databases in the plain document layout, one
// ~5 KB record each, then open and read them all, then delete them all, at a few concurrency
// levels; in Debian's Chromium (a blank page on a local server, a fresh profile), and in the real
// shell's WebKit when its test build exists (build/shell-e2e/zeku; `make shell-e2e`) or
// FLOOR_WEBKIT=1 asks for it; FLOOR_ENGINES ("chromium,webkit") chooses. FLOOR_NOTES sets another count, FLOOR_LEVELS other levels
// ("1,16,64,256"). One at a time runs over a tenth of the count (a full run takes tens of minutes) and
// its figures are also shown scaled to the whole count. Then the same count is created again with
// each record written in the transaction that lays its database out, and deleted. Prints its figures; it asserts nothing.
import { execSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchPersistentChromium } from '../tests/e2e/support/browser';
import { ShellHarness, TEST_SHELL_BINARY, type ShellSession } from '../tests/e2e/support/shell';
import { bare } from './fixtures/shellPage';
import { INDEXED_DB_FLOOR_SCRIPT, type FloorPhase } from './fixtures/indexedDbFloor';

const COUNT = Number(process.env.FLOOR_NOTES ?? 10_000);
const LEVELS = (process.env.FLOOR_LEVELS ?? '1,16,64,256').split(',').map(Number);
const RECORD_BYTES = 5_000;
const ENGINES = (process.env.FLOOR_ENGINES ?? 'chromium,webkit').split(',');
const PHASES: FloorPhase[] = ['create', 'read', 'delete'];

const load = () => execSync('cat /proc/loadavg').toString().split(' ').slice(0, 3).join(' ');
const seconds = (ms: number) => `${(ms / 1000).toFixed(2)} s`;

type RunPhase = (prefix: string, count: number, concurrency: number, phase: FloorPhase) => Promise<number>;

async function measure(engine: string, run: RunPhase): Promise<void> {
  console.log(`${engine}: ${COUNT.toLocaleString('en')} databases, one ${RECORD_BYTES.toLocaleString('en')}-byte record each`);
  for (const level of LEVELS) {
    const prefix = `floor-${level}-`;
    const count = level === 1 ? Math.max(1, Math.round(COUNT / 10)) : COUNT;
    const figures: string[] = [];
    for (const phase of PHASES) {
      const ms = await run(prefix, count, level, phase);
      figures.push(`${phase} ${seconds(ms)}${count === COUNT ? '' : ` (≈ ${seconds((ms * COUNT) / count)} for all)`}`);
    }
    // The same databases made again with the record in the layout's transaction, and deleted again.
    for (const phase of ['layout', 'delete'] as const) {
      const ms = await run(`${prefix}layout-`, count, level, phase);
      figures.push(`${phase === 'layout' ? 'create in one transaction' : 'delete those'} ${seconds(ms)}${count === COUNT ? '' : ` (≈ ${seconds((ms * COUNT) / count)} for all)`}`);
    }
    const over = count === COUNT ? '' : ` over ${count.toLocaleString('en')}`;
    console.log(`  ${String(level).padStart(3)} at a time${over}: ${figures.join(', ').padEnd(90)} [load ${load()}]`);
  }
}

// ---- Chromium: a blank page of a local origin ----
if (ENGINES.includes('chromium')) await measureChromium();

async function measureChromium(): Promise<void> {
  const server = createServer((_request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!doctype html><title>floor</title>');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (!address || typeof address === 'string') throw new Error('no port');
  const profile = mkdtempSync(join(tmpdir(), 'zeku-bench-idb-floor-'));
  const context = await launchPersistentChromium(profile);
  try {
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${address.port}/`);
    await page.evaluate(INDEXED_DB_FLOOR_SCRIPT);
    await measure('Chromium', (prefix, count, concurrency, phase) =>
      page.evaluate(
        ([p, n, c, ph, bytes]) => (window as unknown as { __idbFloor: (...a: unknown[]) => Promise<number> }).__idbFloor(p, n, c, ph, bytes),
        [prefix, count, concurrency, phase, RECORD_BYTES] as const,
      ),
    );
  } finally {
    await context.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// ---- the real shell's WebKit, through WebKitWebDriver under Xvfb ----
async function runInShell(shell: ShellSession, prefix: string, count: number, concurrency: number, phase: FloorPhase): Promise<number> {
  // Started in the page and polled: one script call may last at most 30 s.
  await shell.execute(
    `const [prefix, count, concurrency, phase, bytes] = arguments; window.__floorResult = null;
     window.__idbFloor(prefix, count, concurrency, phase, bytes).then((ms) => { window.__floorResult = { ms }; }, (error) => { window.__floorResult = { error: String(error) }; });`,
    [prefix, count, concurrency, phase, RECORD_BYTES],
  );
  for (;;) {
    const result = await shell.execute<{ ms?: number; error?: string } | null>('return window.__floorResult;');
    if (result?.error) throw new Error(result.error);
    if (result?.ms !== undefined) return result.ms;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

if (!ENGINES.includes('webkit')) {
  // Not asked for.
} else if (existsSync(TEST_SHELL_BINARY) || process.env.FLOOR_WEBKIT === '1') {
  const harness = await ShellHarness.start(TEST_SHELL_BINARY);
  try {
    await harness.withSession(async (shell) => {
      // The application's page loaded bare leaves IndexedDB alone; the floor's databases have names of their own.
      await bare(shell);
      await shell.execute(INDEXED_DB_FLOOR_SCRIPT);
      await measure('The real shell (WebKitGTK)', (prefix, count, concurrency, phase) => runInShell(shell, prefix, count, concurrency, phase));
    });
  } finally {
    await harness.close();
  }
} else {
  console.log(`The real shell: skipped (no ${TEST_SHELL_BINARY}; \`make shell-e2e\` builds it)`);
}
process.exit(0);
