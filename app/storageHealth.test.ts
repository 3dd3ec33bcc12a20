import { beforeEach, expect, test, vi } from 'vitest';
import { StorageError } from './storage';

// The failure state belongs to one run; each test loads a fresh copy of the module.
let health: typeof import('./storageHealth');
beforeEach(async () => {
  vi.resetModules();
  health = await import('./storageHealth');
});

test('the first failure wins and is told to subscribers once; later ones change nothing', () => {
  const seen: unknown[] = [];
  health.subscribeStorageFailure((failure) => seen.push(failure));
  expect(health.storageFailure()).toBeNull();
  health.reportStorageFailure({ kind: 'note', noteId: '01N' }, new StorageError('could-not-write-the-changes'));
  health.reportStorageFailure({ kind: 'root' }, new Error('Storage is closed'));
  const first = { scope: { kind: 'note', noteId: '01N' }, message: 'Could not write the changes' };
  expect(health.storageFailure()).toEqual(first);
  expect(seen).toEqual([first]);
});

test.each([
  ['an error without a message', new Error('')],
  ['a value that is no error', 42],
  ['nothing', undefined],
])('%s is reported with the stopped-responding message', (_, error) => {
  health.reportStorageFailure({ kind: 'root' }, error);
  expect(health.storageFailure()).toEqual({ scope: { kind: 'root' }, message: 'Local storage stopped responding.' });
});

test('a platform error that is not an Error instance keeps its own message', () => {
  health.reportStorageFailure({ kind: 'root' }, { name: 'QuotaExceededError', message: 'The quota has been exceeded.' });
  expect(health.storageFailure()?.message).toBe('The quota has been exceeded.');
});

test('an unsubscribed listener is not told', () => {
  const listener = vi.fn();
  const unsubscribe = health.subscribeStorageFailure(listener);
  unsubscribe();
  health.reportStorageFailure({ kind: 'root' }, new Error('gone'));
  expect(listener).not.toHaveBeenCalled();
});
