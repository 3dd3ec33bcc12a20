import { defineConfig } from 'vitest/config';

// Browser and real-shell tests: each file starts its own processes, so they run one at a time.
export default defineConfig({
  test: {
    include: ['tests/e2e/**/*.e2e.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
});
