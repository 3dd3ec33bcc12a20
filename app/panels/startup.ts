// The start-up decision: which screen stands in front of the workspace. Its steps are given as
// functions so the order is tested without storage; the shell runs it again whenever a screen
// reports that it has done its part.
import { SchemaTooNewError } from '../../core/workspace';
import { tr } from '../i18n';

export type StartupStatus =
  | { status: 'loading' }
  | { status: 'ready' }
  | { status: 'error'; kind: 'schema' | 'storage'; message: string };

export interface StartupSteps {
  /** Whether the first space has never been set up on this device. */
  needsFirstSpaceSetup(): boolean;
  /** Registers the first space, `default`, unencrypted. */
  initialiseFirstSpace(): void;
  /** The start-up sequence over the active space. */
  bootstrap(): Promise<void>;
}

export async function decideStartup(steps: StartupSteps): Promise<StartupStatus> {
  // A staged vault package is finished here, before anything is opened.
  if (steps.needsFirstSpaceSetup()) {
    // The first-run screens go here. Until they exist, the first space opens without a password,
    // which is what those screens offer as "Start locally" too.
    steps.initialiseFirstSpace();
  }
  // The account, vault and space-password locks go here, in that order: nothing is opened while a
  // key that a store needs is missing.
  try {
    await steps.bootstrap();
    return { status: 'ready' };
  } catch (error) {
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
}

export type Screen = 'error' | 'loading' | 'crash-report' | 'workspace';

/** The screen for a status, first match winning; the crash report comes after every lock. */
export function chooseScreen(state: StartupStatus, crashStored: boolean): Screen {
  if (state.status === 'error') return 'error';
  if (state.status === 'loading') return 'loading';
  // The PIN lock goes here, before the crash report, which may hold fragments of notes.
  if (crashStored) return 'crash-report';
  return 'workspace';
}
