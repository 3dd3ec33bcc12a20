// The start-up gate: which door stands in front of the workspace. Its steps are given as functions
// so the order is tested without storage; the shell runs it again from the first step whenever a
// screen reports that it has done its part. The locks are decided before the start-up sequence,
// because that sequence opens the storage: an encrypted store is not touched while its key is missing.
import { SchemaTooNewError } from '../../core/workspace';
import { tr } from '../i18n';

export type StartupStatus =
  | { status: 'loading' }
  | { status: 'local-setup' }
  | { status: 'vault-locked' }
  | { status: 'locked' }
  | { status: 'ready' }
  | { status: 'error'; kind: 'schema' | 'storage'; message: string };

/** What kind of envelope the active space has here: none (plain), password, vault, or an unreadable entry. */
export type EnvelopeKind = 'none' | 'password' | 'vault' | 'unreadable';

export interface StartupSteps {
  /** Puts back envelopes that local storage lost from their IndexedDB copies. */
  restoreEnvelopeCopies(): Promise<void>;
  /** Finishes a vault package installation that a stop interrupted. */
  completeStagedVaultPackage(): Promise<unknown>;
  /** Whether the first space has never been set up on this device. */
  needsFirstSpaceSetup(): boolean;
  hasLocalVault(): boolean;
  vaultKeyInMemory(): boolean;
  activeEnvelope(): EnvelopeKind;
  activeKeyInMemory(): boolean;
  /** The start-up sequence over the active space. */
  bootstrap(): Promise<void>;
}

function failureStatus(error: unknown): StartupStatus {
  if (error instanceof SchemaTooNewError) {
    return {
      status: 'error',
      kind: 'schema',
      message: tr('open-it-with-the-version-that-wrote-it-value', { stored: error.stored, supported: error.supported }),
    };
  }
  const message = (error as { message?: unknown } | null)?.message;
  return { status: 'error', kind: 'storage', message: typeof message === 'string' && message !== '' ? message : tr('could-not-open-local-storage') };
}

export async function decideStartup(steps: StartupSteps): Promise<StartupStatus> {
  try {
    // A storage that cannot answer is reported by the start-up sequence's probe; the plain store's
    // own check still refuses ciphertext if an envelope could not be put back here.
    await steps.restoreEnvelopeCopies().catch(() => undefined);
    await steps.completeStagedVaultPackage();
    // The account first run and the cloud screens come in here when accounts exist; until then
    // every new installation takes the local path.
    if (steps.needsFirstSpaceSetup()) return { status: 'local-setup' };
    const envelope = steps.activeEnvelope();
    const keyInMemory = steps.activeKeyInMemory();
    // Only a space sealed under the vault asks for the vault password: a password space has its own
    // screen, and a plain one opens, even in an installation that has a vault.
    if (envelope === 'vault' && !keyInMemory && steps.hasLocalVault() && !steps.vaultKeyInMemory()) return { status: 'vault-locked' };
    if (envelope === 'password' && !keyInMemory) return { status: 'locked' };
    if (envelope !== 'none' && !keyInMemory) return { status: 'error', kind: 'storage', message: tr('the-key-of-this-space-cannot-be-read-on-this-device') };
    await steps.bootstrap();
    return { status: 'ready' };
  } catch (error) {
    return failureStatus(error);
  }
}

export type Screen = 'error' | 'loading' | 'local-setup' | 'vault-locked' | 'locked' | 'pin-lock' | 'crash-report' | 'workspace';

/** The screen for a status, first match winning; the PIN lock comes before the crash report, which may hold fragments of notes. */
export function chooseScreen(state: StartupStatus, crashStored: boolean, pinLocked = false): Screen {
  if (state.status !== 'ready') return state.status;
  if (pinLocked) return 'pin-lock';
  if (crashStored) return 'crash-report';
  return 'workspace';
}
