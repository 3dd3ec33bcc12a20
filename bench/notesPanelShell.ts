// The notes panel over 10,000 stored notes in the real shell (its test build, for the hook that
// seeds the databases): start to an interactive list, from the shell process starting and from the
// page starting to load, beside the bare decode of the same root document in the same engine; then
// a tag filter switch, a search keystroke and scrolling the whole list, as in Chromium.
// Prints its figures; it asserts nothing.
import { ShellHarness, TEST_SHELL_BINARY } from '../tests/e2e/support/shell';
import { keystrokes, panelFixture } from './fixtures/panelFixture';
import { installFrameTiming, median, ms } from './fixtures/figures';
import { measurePanel, printPanelTimings, printStartSteps, type PanelTimings } from './fixtures/panelPage';
import { newestShellPid, processStartEpochMs } from './fixtures/processes';
import { bare, hook, storeFixture, waitForPage as waitFor } from './fixtures/shellPage';
import type { StartMarks } from '../app/testing/panelBench';

const NOTES = 10_000;
const STARTS = 3;

const { rootUpdate, textEntries } = panelFixture(NOTES);

const harness = await ShellHarness.start(TEST_SHELL_BINARY);
try {
  const decodes: { readMs: number; decodeMs: number; notes: number }[] = [];
  await harness.withSession(async (shell) => {
    await bare(shell);
    await storeFixture(shell, rootUpdate, textEntries);
    for (let i = 0; i < STARTS; i++) {
      await bare(shell);
      decodes.push(await hook(shell, 'panelBench.decodeStoredRoot'));
    }
  });

  const fromProcess: number[] = [];
  const fromPage: number[] = [];
  const starts: StartMarks[] = [];
  let timings: PanelTimings | null = null;
  for (let i = 0; i < STARTS; i++) {
    await harness.withSession(async (shell) => {
      const processStarted = processStartEpochMs(newestShellPid(harness));
      await waitFor(shell, `window.__startMarks && window.__startMarks.interactive !== undefined`, 60_000);
      const marks = await shell.execute<Required<StartMarks> & { origin: number }>(`return { ...window.__startMarks, origin: performance.timeOrigin };`);
      fromPage.push(marks.interactive);
      starts.push(marks);
      fromProcess.push(marks.origin + marks.interactive - processStarted);
      if (i === STARTS - 1) {
        timings = await shell.executeAsync<PanelTimings>(
          // tsx names the functions it compiles with a helper that the page does not have.
          `const [typed, done] = arguments; globalThis.__name ??= (fn) => fn;
           (${installFrameTiming.toString()})();
           (${measurePanel.toString()})(typed).then(done, (error) => done({ error: String(error) }));`,
          [keystrokes()],
        );
      }
    });
  }
  if (!timings || 'error' in (timings as object)) throw new Error(`the in-page measurement failed: ${JSON.stringify(timings)}`);

  const decodeTotal = decodes.map((d) => d.readMs + d.decodeMs);
  console.log(`The real shell, ${NOTES.toLocaleString('en')} notes stored (${decodes[0]!.notes} in the root document, ${(rootUpdate.length / 1e6).toFixed(1)} MB), ${STARTS} starts:`);
  console.log(`  bare decode of the root document: read ${ms(median(decodes.map((d) => d.readMs)))} + apply ${ms(median(decodes.map((d) => d.decodeMs)))} = ${ms(median(decodeTotal))} (median)`);
  console.log(`  start to interactive: from the shell process starting ${ms(median(fromProcess))} (each: ${fromProcess.map((v) => v.toFixed(0)).join(', ')} ms); from the page starting to load ${ms(median(fromPage))}   [target < 1500 ms, aim < 1000 ms]`);
  console.log(`  start overhead beside the bare decode: ${ms(median(fromPage) - median(decodeTotal))}`);
  printStartSteps(starts);
  printPanelTimings(timings);
} finally {
  await harness.close();
}
process.exit(0);
