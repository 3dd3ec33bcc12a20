import { afterEach, beforeEach, vi } from 'vitest';
import { installFreshIndexedDB } from './indexedDB';
import { installLocalStorage } from './localStorage';

export interface AppProcess {
  store: typeof import('../store');
  index: typeof import('../search');
}

/**
 * Each test of the file gets empty databases and storage. `load` brings the application's modules
 * up anew over them, which is a restart of the process (the previous one is closed first);
 * `start` also opens the root store. Modules imported afterwards belong to that process.
 */
export function useAppProcess(): { load(): Promise<AppProcess>; start(): Promise<AppProcess> } {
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
  const load = async (): Promise<AppProcess> => {
    await stop();
    vi.resetModules();
    running = { store: await import('../store'), index: await import('../search') };
    return running;
  };
  return {
    load,
    async start() {
      const loaded = await load();
      await loaded.store.initRootPersistence();
      return loaded;
    },
  };
}
