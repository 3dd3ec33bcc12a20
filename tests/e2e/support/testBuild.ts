// The test variant of the interface: built with `--mode e2e`, so it carries the `window.__zekuTest`
// hook into the real store that production builds leave out.
import { build } from 'vite';

export const TEST_BUILD = 'build/dist-e2e';

/** Builds the test variant into TEST_BUILD and returns that folder. */
export async function buildTestApp(): Promise<string> {
  await build({ mode: 'e2e', logLevel: 'warn', build: { outDir: TEST_BUILD, emptyOutDir: true } });
  return TEST_BUILD;
}
