// The test variant of the interface: built with `--mode e2e`, so it carries the `window.__zekuTest`
// hook into the real store that production builds leave out.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { build } from 'vite';
import { serveBuiltApp, type ServedApp } from './browser';

export const TEST_BUILD = 'build/dist-e2e';

/** Builds the test variant into TEST_BUILD (or another folder) and returns that folder. */
export async function buildTestApp(outDir: string = TEST_BUILD): Promise<string> {
  await build({ mode: 'e2e', logLevel: 'warn', build: { outDir, emptyOutDir: true } });
  return outDir;
}

export interface TestAppFixture {
  /** The served test build; valid inside tests. */
  readonly url: string;
  /** A fresh browser profile folder, removed after the file's tests. */
  newProfile(prefix: string): string;
}

/** Serves the test build for the tests of one file and cleans up their browser profiles. */
export function useTestApp(): TestAppFixture {
  let app: ServedApp | null = null;
  const profiles: string[] = [];
  beforeAll(async () => {
    app = await serveBuiltApp(await buildTestApp());
  });
  afterAll(async () => {
    await app?.close();
    for (const dir of profiles) rmSync(dir, { recursive: true, force: true });
  });
  return {
    get url() {
      if (!app) throw new Error('the test build is served only inside tests');
      return app.url;
    },
    newProfile(prefix) {
      const dir = mkdtempSync(join(tmpdir(), prefix));
      profiles.push(dir);
      return dir;
    },
  };
}
