// The encrypted store's figures, in Node (Web Crypto, fake-indexeddb) and in Chromium (the test build
// driven by playwright-core over a persistent profile, so IndexedDB is on disk).
import 'fake-indexeddb/auto';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import { join } from 'node:path';
import { measureCryptoStore, type CryptoFigures } from '../app/testing/cryptoBench';
import type { ZekuTestHook } from '../app/testing/e2eHook';
import { launchPersistentChromium, serveBuiltApp } from '../tests/e2e/support/browser';
import { buildTestApp } from '../tests/e2e/support/testBuild';

const APPEND_TARGET_MS = 5;
const LOAD_TARGET_MS = 20;

const ms = (value: number) => `${value.toFixed(2)} ms`;

function print(platform: string, figures: CryptoFigures): void {
  console.log(`\n${platform}`);
  console.log(`  key derivation, 600,000 rounds (3 unlocks): ${figures.derivationMs.map(ms).join(', ')}`);
  console.log(`  append per keystroke: median ${ms(figures.appendMs.median)}, p99 ${ms(figures.appendMs.p99)}  (target median < ${APPEND_TARGET_MS} ms in Chromium)`);
  console.log(`  load, typical note (snapshot + 300 records): median ${ms(figures.loadTypicalMs.median)}, worst ${ms(figures.loadTypicalMs.p99)}  (target < ${LOAD_TARGET_MS} ms)`);
  console.log(`  load, 10 MB note: median ${ms(figures.loadLargeMs.median)}, worst ${ms(figures.loadLargeMs.p99)}`);
  console.log(`  compaction, typical note (300 records + snapshot): median ${ms(figures.compactionMs.median)}, worst ${ms(figures.compactionMs.p99)}`);
  console.log(`  compaction, 10 MB note: ${ms(figures.compactionLargeMs.median)}`);
}

console.log(`node ${process.version}, ${os.cpus().length} cores, load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
print('Node (fake-indexeddb, in memory)', await measureCryptoStore());

const app = await serveBuiltApp(await buildTestApp());
const profile = mkdtempSync(join(os.tmpdir(), 'zeku-bench-'));
const context = await launchPersistentChromium(profile);
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(app.url);
  await page.waitForFunction(() => '__zekuTest' in window);
  const figures = await page.evaluate(() => (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.measureCrypto());
  print(`Chromium ${context.browser()?.version() ?? ''} (IndexedDB on disk)`, figures);
} finally {
  await context.close();
  await app.close();
  rmSync(profile, { recursive: true, force: true });
}
