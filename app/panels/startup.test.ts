import { describe, expect, test } from 'vitest';
import { SchemaTooNewError } from '../../core/workspace';
import { StorageError } from '../storage';
import { chooseScreen, decideStartup, type EnvelopeKind, type StartupSteps } from './startup';

interface Device {
  setUp?: boolean;
  vault?: boolean;
  vaultKey?: boolean;
  envelope?: EnvelopeKind;
  spaceKey?: boolean;
  staged?: boolean;
  outcome?: () => Promise<void>;
}

function steps(device: Device, calls: string[]): StartupSteps {
  let setUp = device.setUp ?? true;
  return {
    restoreEnvelopeCopies: async () => {
      calls.push('restore');
    },
    completeStagedVaultPackage: async () => {
      calls.push('staged');
      if (device.staged) setUp = true;
    },
    needsFirstSpaceSetup: () => !setUp,
    hasLocalVault: () => device.vault ?? false,
    vaultKeyInMemory: () => device.vaultKey ?? false,
    activeEnvelope: () => device.envelope ?? 'none',
    activeKeyInMemory: () => device.spaceKey ?? false,
    bootstrap: () => {
      calls.push('bootstrap');
      return (device.outcome ?? (async () => undefined))();
    },
  };
}

describe('start-up gate', () => {
  test('envelopes are put back and a staged vault finished before anything else is decided', async () => {
    const calls: string[] = [];
    expect(await decideStartup(steps({ setUp: false, staged: true, vault: true, envelope: 'vault' }, calls))).toEqual({ status: 'vault-locked' });
    expect(calls).toEqual(['restore', 'staged']);
  });

  test('a device never set up shows the first run and opens no storage', async () => {
    const calls: string[] = [];
    expect(await decideStartup(steps({ setUp: false }, calls))).toEqual({ status: 'local-setup' });
    expect(calls).not.toContain('bootstrap');
  });

  test('envelope copies that cannot be read do not stop the start', async () => {
    const device = steps({}, []);
    device.restoreEnvelopeCopies = () => Promise.reject(new Error('no IndexedDB'));
    expect(await decideStartup(device)).toEqual({ status: 'ready' });
  });

  // The vault asks only for a space sealed under it. A vault installation whose active space is a
  // password space or a plain one must not ask for the vault password (which could never open them).
  test.each([
    ['a vault space, nothing in memory', { vault: true, envelope: 'vault' }, 'vault-locked'],
    ['a vault space whose key is in memory', { vault: true, envelope: 'vault', spaceKey: true }, 'ready'],
    ['a password space in a vault installation', { vault: true, envelope: 'password' }, 'locked'],
    ['a plain space in a vault installation', { vault: true, envelope: 'none' }, 'ready'],
    ['a password space without a vault', { envelope: 'password' }, 'locked'],
    ['a password space whose key is in memory', { envelope: 'password', spaceKey: true }, 'ready'],
    ['a plain space', {}, 'ready'],
  ] as const)('%s → %s', async (_case, device, status) => {
    const calls: string[] = [];
    expect((await decideStartup(steps(device, calls))).status).toBe(status);
    expect(calls.includes('bootstrap')).toBe(status === 'ready');
  });

  test.each([
    ['an unreadable envelope', { envelope: 'unreadable' as const }],
    ['a vault space on a device without a vault', { envelope: 'vault' as const }],
  ])('%s stops at an error and opens nothing', async (_case, device) => {
    const calls: string[] = [];
    expect(await decideStartup(steps(device, calls))).toMatchObject({ status: 'error', kind: 'storage' });
    expect(calls).not.toContain('bootstrap');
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
    expect(await decideStartup(steps({ outcome: () => Promise.reject(failure) }, []))).toEqual(expected);
  });

  test.each([
    [{ status: 'error', kind: 'storage', message: 'x' } as const, true, false, 'error'],
    [{ status: 'loading' } as const, true, false, 'loading'],
    [{ status: 'local-setup' } as const, true, true, 'local-setup'],
    [{ status: 'locked' } as const, false, true, 'locked'],
    [{ status: 'ready' } as const, true, true, 'pin-lock'],
    [{ status: 'ready' } as const, true, false, 'crash-report'],
    [{ status: 'ready' } as const, false, false, 'workspace'],
  ])('%o with a stored crash %s and the PIN lock %s shows %s', (state, crash, pinLocked, screen) => {
    expect(chooseScreen(state, crash, pinLocked)).toBe(screen);
  });
});
