// Unlocking a password space of 10,000 notes in the real shell (its test build, for the hook that
// seeds the databases) beside starting the same notes in a plain space: the ratio is what
// encryption costs a start. The locked figure runs from pressing Unlock to an interactive notes
// list and includes the key derivation, which is timed on its own and subtracted for the target.
// Beside them, the steps the start must take before the list, each timed alone. Prints its
// figures; it asserts nothing.
import { rmSync } from 'node:fs';
import { ShellHarness, TEST_SHELL_BINARY, type ShellSession } from '../tests/e2e/support/shell';
import { median, ms } from './fixtures/figures';
import { panelFixture } from './fixtures/panelFixture';
import { bare, hook, storeFixture, waitForPage } from './fixtures/shellPage';
import type { StartMarks } from '../app/testing/panelBench';

const NOTES = 10_000;
const STARTS = 3;
const PASSWORD = 'a long enough bench password';

const { rootUpdate, textEntries } = panelFixture(NOTES);

async function interactiveMarks(shell: ShellSession): Promise<Required<StartMarks>> {
  await waitForPage(shell, 'window.__startMarks && window.__startMarks.interactive !== undefined', 120_000);
  return shell.execute<Required<StartMarks>>('return window.__startMarks;');
}

/** Seeds a fresh data folder: the fixture in a plain space, or sealed under the password. */
async function seed(harness: ShellHarness, locked: boolean): Promise<number | null> {
  rmSync(harness.shellDataDir, { recursive: true, force: true });
  let derivation: number | null = null;
  await harness.withSession(async (shell) => {
    await bare(shell);
    if (locked && (await hook(shell, 'unlockSpace', [PASSWORD])) !== 'sealed') throw new Error('the space was not sealed');
    await storeFixture(shell, rootUpdate, textEntries);
    if (locked) derivation = await hook<number>(shell, 'panelBench.timeKeyDerivation', [PASSWORD]);
  });
  return derivation;
}

const harness = await ShellHarness.start(TEST_SHELL_BINARY);
try {
  await seed(harness, false);
  const plain: number[] = [];
  for (let i = 0; i < STARTS; i++) {
    await harness.withSession(async (shell) => {
      plain.push((await interactiveMarks(shell)).interactive);
    });
  }

  const derivation = (await seed(harness, true)) as number;
  const unlocked: number[] = [];
  const toScreen: number[] = [];
  // Each start's milestones, measured from pressing Unlock: where the unlock goes.
  const stepsAfterPress: Record<string, number>[] = [];
  for (let i = 0; i < STARTS; i++) {
    await harness.withSession(async (shell) => {
      const field = '[data-testid="space-unlock"] input[type="password"]';
      await shell.find(field, 30_000);
      toScreen.push(await shell.execute<number>('return performance.now();'));
      await shell.type(field, PASSWORD);
      const pressed = await shell.execute<number>(
        `const at = performance.now(); document.querySelector('[data-testid="space-unlock"] button.primary').click(); return at;`,
      );
      const marks = await interactiveMarks(shell);
      unlocked.push(marks.interactive - pressed);
      const { firstRow, interactive } = marks;
      stepsAfterPress.push(Object.fromEntries(Object.entries({ ...marks.steps, 'first row': firstRow, interactive }).map(([step, at]) => [step, at - pressed])));
    });
  }

  // The steps the start must take before the list is drawn, each alone and one after another at the
  // unlock screen, with nothing of the application running: what this machine needs for them.
  const alone: { rootRead: number; rootDecrypt: number; rootApply: number; indexRead: number; indexDecrypt: number; indexDecode: number }[] = [];
  for (let i = 0; i < STARTS; i++) {
    await harness.withSession(async (shell) => {
      await bare(shell);
      if ((await hook(shell, 'unlockSpace', [PASSWORD])) !== 'opened') throw new Error('the space did not open');
      const root = await hook<{ readMs: number; decryptMs: number; decodeMs: number }>(shell, 'panelBench.decodeStoredRoot');
      const index = await hook<{ readMs: number; decryptMs: number; decodeMs: number }>(shell, 'panelBench.openStoredIndex');
      alone.push({ rootRead: root.readMs, rootDecrypt: root.decryptMs, rootApply: root.decodeMs, indexRead: index.readMs, indexDecrypt: index.decryptMs, indexDecode: index.decodeMs });
    });
  }
  const step = (name: keyof (typeof alone)[number]) => median(alone.map((each) => each[name]));
  const together = derivation + step('rootRead') + step('rootDecrypt') + step('rootApply') + step('indexRead') + step('indexDecrypt') + step('indexDecode');

  const locked = median(unlocked);
  const withoutDerivation = locked - derivation;
  console.log(`The real shell, ${NOTES.toLocaleString('en')} notes (${(rootUpdate.length / 1e6).toFixed(1)} MB root document), ${STARTS} starts each:`);
  console.log(`  plain space, page starting to load to an interactive list: ${ms(median(plain))} (each: ${plain.map((v) => v.toFixed(0)).join(', ')} ms)`);
  console.log(`  password space, page to the unlock screen: ${ms(median(toScreen))}`);
  console.log(`  password space, Unlock pressed to an interactive list: ${ms(locked)} (each: ${unlocked.map((v) => v.toFixed(0)).join(', ')} ms)`);
  const steps = Object.keys(stepsAfterPress[0] ?? {})
    .filter((step) => stepsAfterPress.every((marks) => marks[step]! >= 0))
    .map((step) => [step, median(stepsAfterPress.map((marks) => marks[step]!))] as const)
    .sort(([, a], [, b]) => a - b);
  console.log(`  where the unlock goes (median ms after pressing Unlock): ${steps.map(([step, at]) => `${step} ${at.toFixed(0)}`).join(' → ')}`);
  console.log(`  key derivation alone: ${ms(derivation)}; unlock without it: ${ms(withoutDerivation)}   [target < 1500 ms]`);
  console.log(
    `  the steps before the list, each alone (median of ${STARTS}): key derivation ${ms(derivation)}; root document read ${ms(step('rootRead'))}, decrypted ${ms(step('rootDecrypt'))}, applied ${ms(step('rootApply'))}; text index read ${ms(step('indexRead'))}, its ${NOTES.toLocaleString('en')} entries decrypted ${ms(step('indexDecrypt'))}, decoded ${ms(step('indexDecode'))}`,
  );
  console.log(`    together, with none of our own work: ${ms(together)} before the list's first drawing, against the target's ${ms(1500 + derivation)} (1500 ms plus the derivation)`);
  console.log(`  encryption's cost: unlock without the derivation / plain start = ${(withoutDerivation / median(plain)).toFixed(2)}×`);
} finally {
  await harness.close();
}
process.exit(0);
