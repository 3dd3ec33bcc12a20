import { afterEach, beforeEach, vi } from 'vitest';
import { installFreshIndexedDB } from './indexedDB';
import { installLocalStorage } from './localStorage';

export interface AppProcess {
  store: typeof import('../store');
  index: typeof import('../search');
}

/**
 * Each test of the file gets empty databases and storage; `start` loads the application's
 * modules anew over them, which is a restart of the process (the previous one is closed first).
 * Modules imported after `start` belong to that process.
 */
export function useAppProcess(): { start(): Promise<AppProcess> } {
  let running: AppProcess | null = null;
  const stop = async () => {
    if (!running) return;
    await running.index.closeSearchIndex();
    await running.store.closeAllPersistence();
    running = null;
  };
  beforeEach(() => {
    installFreshIndexedDB();
    installLocalStorage();
  });
  afterEach(stop);
  return {
    async start() {
      await stop();
      vi.resetModules();
      const store = await import('../store');
      const index = await import('../search');
      await store.initRootPersistence();
      running = { store, index };
      return running;
    },
  };
}
