import { describe, expect, test } from 'vitest';
import { SchemaTooNewError } from '../../core/workspace';
import { StorageError } from '../storage';
import { chooseScreen, decideStartup, type StartupSteps } from './startup';

function steps(setUp: boolean, outcome: () => Promise<void>, calls: string[]): StartupSteps {
  return {
    needsFirstSpaceSetup: () => !setUp,
    initialiseFirstSpace: () => {
      calls.push('initialise');
      setUp = true;
    },
    bootstrap: () => {
      calls.push(setUp ? 'bootstrap' : 'bootstrap before set-up');
      return outcome();
    },
  };
}

describe('start-up decision', () => {
  test('a device never set up gets its first space before the start-up sequence runs', async () => {
    const calls: string[] = [];
    expect(await decideStartup(steps(false, async () => undefined, calls))).toEqual({ status: 'ready' });
    expect(calls).toEqual(['initialise', 'bootstrap']);
  });

  test('a device already set up is not set up again', async () => {
    const calls: string[] = [];
    await decideStartup(steps(true, async () => undefined, calls));
    expect(calls).toEqual(['bootstrap']);
  });

  test.each([
    [
      'data from a newer build',
      new SchemaTooNewError(3, 1),
      { status: 'error', kind: 'schema', message: 'Open it with the version that wrote it, or newer. Data format 3, this build understands up to 1.' },
    ],
    ['a storage error keeps its message', new StorageError('local-storage-is-unavailable'), { status: 'error', kind: 'storage', message: 'Local storage is unavailable.' }],
    ['a failure without a message', new Error(''), { status: 'error', kind: 'storage', message: 'Could not open local storage.' }],
    ['something thrown that is not an error', 'nope', { status: 'error', kind: 'storage', message: 'Could not open local storage.' }],
  ])('%s stops at the error screen', async (_case, failure, expected) => {
    expect(await decideStartup(steps(true, () => Promise.reject(failure), []))).toEqual(expected);
  });

  test.each([
    [{ status: 'error', kind: 'storage', message: 'x' } as const, true, 'error'],
    [{ status: 'loading' } as const, true, 'loading'],
    [{ status: 'ready' } as const, true, 'crash-report'],
    [{ status: 'ready' } as const, false, 'workspace'],
  ])('%o with a stored crash %s shows %s', (state, crash, screen) => {
    expect(chooseScreen(state, crash)).toBe(screen);
  });
});
