import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { databaseNames, failRequests, holdDatabase, installFreshIndexedDB, refuseCommits } from './testing/indexedDB';
import {
  clearPendingRestore,
  deleteDatabase,
  deleteSpaceDatabases,
  getStorageInfo,
  probeIndexedDB,
  requestPersistentStorage,
  spaceDatabaseNames,
  StorageError,
  takePendingRestore,
  writePendingRestore,
  type StorageMessageKey,
} from './storage';

beforeEach(() => {
  installFreshIndexedDB();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function createDatabase(name: string): Promise<void> {
  (await holdDatabase(name)).close();
}

/** How a platform answers an open request that fake-indexeddb cannot be made to give. */
type Answer = 'success' | 'error' | 'blocked' | 'silent' | { throws: unknown };

/** A stand-in for the platform's factory that answers every open the scripted way. */
function scriptedFactory(answers: Answer[]) {
  const opened: string[] = [];
  const deleted: string[] = [];
  const request = (answer: Answer) => {
    const req: Record<string, unknown> = { result: { close: () => opened.push('closed') }, error: null };
    setTimeout(() => {
      const fire = (name: string) => (req[name] as ((event: unknown) => void) | undefined)?.({ preventDefault() {} });
      if (answer === 'success') fire('onsuccess');
      if (answer === 'error') fire('onerror');
      if (answer === 'blocked') {
        fire('onblocked');
        fire('onsuccess');
      }
    }, 1);
    return req;
  };
  const factory = {
    open(name: string) {
      opened.push(name);
      const answer = answers.shift() ?? 'silent';
      if (typeof answer === 'object') throw answer.throws;
      return request(answer);
    },
    deleteDatabase(name: string) {
      deleted.push(name);
      return request('success');
    },
  };
  vi.stubGlobal('indexedDB', factory);
  return { opened, deleted };
}

describe('probeIndexedDB', () => {
  test('opens and closes the probe database and leaves none behind', async () => {
    await probeIndexedDB();
    await vi.waitFor(async () => expect(await databaseNames()).toEqual([]));
  });

  test('without IndexedDB it fails with the not-available message', async () => {
    vi.stubGlobal('indexedDB', undefined);
    await expect(probeIndexedDB()).rejects.toMatchObject({
      key: 'local-storage-is-not-available-in-this-browser',
      message: 'Local storage is not available in this browser (IndexedDB).',
    });
  });

  const outcomes: [string, Answer, StorageMessageKey, string][] = [
    ['a refused open', 'error', 'the-browser-refused-access-to-local-storage', 'The browser refused access to local storage.'],
    ['a blocked open, even when it succeeds afterwards', 'blocked', 'local-storage-is-locked-by-another-zeku-tab', 'Local storage is locked by another Zeku tab.'],
    ['an exception without a message', { throws: {} }, 'local-storage-is-unavailable', 'Local storage is unavailable.'],
  ];
  test.each(outcomes)('%s fails with its own message and still deletes the probe', async (_, answer, key, message) => {
    const platform = scriptedFactory([answer]);
    await expect(probeIndexedDB()).rejects.toMatchObject({ key, message });
    expect(platform.deleted).toEqual(['zeku:probe']);
  });

  test('an exception with a message fails with that exception', async () => {
    const thrown = new Error('SecurityError: storage disabled');
    scriptedFactory([{ throws: thrown }]);
    await expect(probeIndexedDB()).rejects.toBe(thrown);
  });

  test('a storage that never answers fails after the time-out, and not before', async () => {
    vi.useFakeTimers();
    const platform = scriptedFactory(['silent']);
    const outcome = probeIndexedDB(5_000).then(
      () => 'resolved',
      (error: StorageError) => error.message,
    );
    await vi.advanceTimersByTimeAsync(4_999);
    expect(await Promise.race([outcome, Promise.resolve('pending')])).toBe('pending');
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toBe('Local storage is not responding. Check the browser privacy settings.');
    expect(platform.deleted).toEqual(['zeku:probe']);
  });
});

describe('persistence and usage', () => {
  const requests: [string, object | undefined, boolean, number][] = [
    ['no storage facility', undefined, false, 0],
    ['already persisted', { persisted: async () => true, persist: async () => false }, true, 0],
    ['granted on request', { persisted: async () => false, persist: async () => true }, true, 1],
    ['refused on request', { persisted: async () => false, persist: async () => false }, false, 1],
    ['a failing platform', { persisted: async () => false, persist: async () => Promise.reject(new Error('x')) }, false, 1],
  ];
  test.each(requests)('requestPersistentStorage with %s', async (_, storage, expected, persistCalls) => {
    const spy = storage ? vi.spyOn(storage as { persist: () => Promise<boolean> }, 'persist') : null;
    vi.stubGlobal('navigator', storage ? { storage } : {});
    expect(await requestPersistentStorage()).toBe(expected);
    expect(spy?.mock.calls.length ?? 0).toBe(persistCalls);
  });

  test('getStorageInfo reports what the platform tells and leaves out what it does not', async () => {
    vi.stubGlobal('navigator', { storage: { persisted: async () => true, estimate: async () => ({ usage: 2048, quota: 1 << 30 }) } });
    expect(await getStorageInfo()).toEqual({ persisted: true, usage: 2048, quota: 1 << 30 });
    vi.stubGlobal('navigator', { storage: { persisted: () => Promise.reject(new Error('x')), estimate: async () => ({}) } });
    expect(await getStorageInfo()).toEqual({ persisted: false });
    vi.stubGlobal('navigator', {});
    expect(await getStorageInfo()).toEqual({ persisted: false });
  });
});

describe('deleteDatabase', () => {
  test('deletes a database that nobody holds, strictly or not', async () => {
    await createDatabase('a');
    await createDatabase('b');
    await deleteDatabase('a');
    await deleteDatabase('b', true);
    expect(await databaseNames()).toEqual([]);
  });

  test('a database held open elsewhere: the strict form fails with its message, the lenient form completes', async () => {
    const held = [await holdDatabase('zeku:held-1'), await holdDatabase('zeku:held-2')];
    await expect(deleteDatabase('zeku:held-1', true)).rejects.toMatchObject({
      key: 'close-other-zeku-tabs-and-press-try-again',
      message: 'Close other Zeku tabs and press “Try again”.',
    });
    await expect(deleteDatabase('zeku:held-2')).resolves.toBeUndefined();
    for (const db of held) db.close();
  });

  test('a platform error fails the strict form with that error, or with the fixed text when there is none', async () => {
    const platformError = new Error('disk gone');
    const answer = (error: Error | null) => ({
      deleteDatabase() {
        const request: Record<string, unknown> = { error };
        setTimeout(() => (request.onerror as (event: unknown) => void)({ preventDefault() {} }), 1);
        return request;
      },
    });
    vi.stubGlobal('indexedDB', answer(platformError));
    await expect(deleteDatabase('zeku:x', true)).rejects.toBe(platformError);
    await expect(deleteDatabase('zeku:x')).resolves.toBeUndefined();
    vi.stubGlobal('indexedDB', answer(null));
    // The fixed text is in the interface language, English unless another was chosen.
    await expect(deleteDatabase('zeku:x', true)).rejects.toThrow('Could not delete zeku:x');
  });
});

describe('deleteSpaceDatabases', () => {
  const other = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
  const third = '01HZY3K8J2Q4V5W6X7Y8Z9A0BD';
  const all = [
    'zeku:default',
    'zeku:search',
    'zeku:note:01A',
    'zeku:note:01B',
    `zeku:${other}`,
    `zeku:${other}:search`,
    `zeku:${other}:note:01C`,
    `zeku:${third}`,
    `zeku:${third}:note:01D`,
    'zeku:restore',
    'zeku:probe',
  ];

  test.each([
    ['the first space (legacy names)', 'default', true, ['zeku:default', 'zeku:note:01A', 'zeku:note:01B', 'zeku:search']],
    ['a newer space', other, false, [`zeku:${other}`, `zeku:${other}:note:01C`, `zeku:${other}:search`]],
  ])('deletes exactly the databases of %s', async (_, id, legacy, gone) => {
    for (const name of all) await createDatabase(name);
    expect(spaceDatabaseNames(all, id, legacy).sort()).toEqual(gone);
    await deleteSpaceDatabases(id, legacy);
    expect(await databaseNames()).toEqual(all.filter((name) => !gone.includes(name)).sort());
  });

  test('fails when one of them is held open elsewhere', async () => {
    await createDatabase(`zeku:${other}`);
    const held = await holdDatabase(`zeku:${other}:note:01C`);
    await expect(deleteSpaceDatabases(other, false)).rejects.toMatchObject({ key: 'close-other-zeku-tabs-and-press-try-again' });
    held.close();
  });

  // An empty list would report success with the space's data still on disk.
  test.each([
    ['cannot list its databases', undefined],
    ['fails to list them', () => Promise.reject(new Error('not allowed'))],
  ])('fails with a clear message, deleting nothing, when the browser %s', async (_case, databases) => {
    await createDatabase(`zeku:${other}`);
    const factory = indexedDB as unknown as { databases?: unknown };
    const real = factory.databases;
    Object.defineProperty(factory, 'databases', { value: databases, configurable: true });
    try {
      await expect(deleteSpaceDatabases(other, false)).rejects.toThrow(
        "This browser cannot list its databases, so the space's data could not be found for deletion. Nothing was deleted.",
      );
    } finally {
      Object.defineProperty(factory, 'databases', { value: real, configurable: true });
    }
    expect(await databaseNames()).toEqual([`zeku:${other}`]);
  });
});

describe('pending restore', () => {
  test('an installation that never had a request reads none and keeps no restore database', async () => {
    expect(await takePendingRestore()).toBeNull();
    expect(await databaseNames()).toEqual([]);
  });

  test('a written request survives being read, is replaced by a later one and is gone after clearing', async () => {
    await writePendingRestore({ backup: '{"format":"old"}', previousNoteIds: ['01A'] });
    await writePendingRestore({ backup: '{"format":"zeku"}', previousNoteIds: ['01B', '01C'] });
    const expected = { backup: '{"format":"zeku"}', previousNoteIds: ['01B', '01C'] };
    expect(await takePendingRestore()).toEqual(expected);
    expect(await takePendingRestore()).toEqual(expected);
    await clearPendingRestore();
    expect(await takePendingRestore()).toBeNull();
    expect(await databaseNames()).toEqual([]);
  });

  test.each([
    ['its write request fails', () => failRequests('put', () => true), 'ConstraintError'],
    ['its commit is refused', () => refuseCommits('put', () => true), 'QuotaExceededError'],
  ])('a request that is not stored because %s fails with that error and leaves the earlier request', async (_, fault, name) => {
    const earlier = { backup: '{"format":"old"}', previousNoteIds: ['01A'] };
    await writePendingRestore(earlier);
    const stop = fault();
    try {
      await expect(writePendingRestore({ backup: '{"format":"zeku"}', previousNoteIds: ['01B'] })).rejects.toMatchObject({ name });
    } finally {
      stop();
    }
    expect(await takePendingRestore()).toEqual(earlier);
  });

  test('a stored value of the wrong shape reads as no request', async () => {
    await writePendingRestore({ backup: 'x', previousNoteIds: [] });
    const db = await holdDatabase('zeku:restore');
    await new Promise<void>((resolve) => {
      const transaction = db.transaction('pending', 'readwrite');
      transaction.objectStore('pending').put({ backup: 42, previousNoteIds: 'no' }, 'backup');
      transaction.oncomplete = () => resolve();
    });
    db.close();
    expect(await takePendingRestore()).toBeNull();
  });
});
