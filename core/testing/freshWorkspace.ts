import { afterEach, beforeEach, vi } from 'vitest';
import { Workspace } from '../workspace';

/**
 * Gives each test of a file its own workspace, with the clock frozen at `start` so that stored
 * timestamps are predictable; `take` receives the new workspace before every test.
 */
export function useFreshWorkspace(start: number, take: (ws: Workspace) => void): void {
  let current: Workspace | null = null;
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(start);
    current = new Workspace();
    take(current);
  });
  afterEach(() => {
    current?.destroy();
    current = null;
    vi.useRealTimers();
  });
}

/** Moves the frozen clock forward. */
export function advanceClock(ms: number): void {
  vi.setSystemTime(Date.now() + ms);
}
