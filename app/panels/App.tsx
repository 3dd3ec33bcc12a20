// The top of the interface: runs the start-up gate and shows the screen it chooses; every screen
// that has done its part runs the gate again from its first step.
import './spaces/spaces.css';
import { useCallback, useEffect, useState } from 'react';
import { bootstrap } from '../bootstrap';
import { clearLastCrash, readLastCrash } from '../crashLog';
import { readEnvelopeCopies } from '../crypto/envelopeCopies';
import { hasLocalVault, localVaultKey, restoreVaultEnvelope } from '../crypto/localVault';
import { isPasswordSpaceEnvelope, isSpaceLocked, isVaultSpaceEnvelope, restoreSpaceEnvelopes, spaceEnvelope, spaceKey } from '../crypto/spaceKeys';
import { completeStagedVaultPackage } from '../crypto/vaultTransfer';
import { activeSpaceId, needsFirstSpaceSetup } from '../spaces';
import { AppShell } from './AppShell';
import { CrashReportScreen } from './screens/CrashScreens';
import { FirstRunScreen } from './screens/FirstRunScreen';
import { PinLockScreen } from './screens/PinLockScreen';
import { LoadingScreen, StartupErrorScreen } from './screens/StartupErrorScreen';
import { SpaceUnlockScreen, VaultUnlockScreen } from './screens/UnlockScreens';
import { chooseScreen, decideStartup, type EnvelopeKind, type StartupStatus, type StartupSteps } from './startup';
import { useIdleLock } from './useIdleLock';

function activeEnvelope(): EnvelopeKind {
  const id = activeSpaceId();
  const envelope = spaceEnvelope(id);
  if (isPasswordSpaceEnvelope(envelope)) return 'password';
  if (isVaultSpaceEnvelope(envelope)) return 'vault';
  return isSpaceLocked(id) ? 'unreadable' : 'none';
}

const STEPS: StartupSteps = {
  async restoreEnvelopeCopies() {
    const copies = await readEnvelopeCopies();
    restoreVaultEnvelope(copies);
    restoreSpaceEnvelopes(copies);
  },
  completeStagedVaultPackage,
  needsFirstSpaceSetup,
  hasLocalVault,
  vaultKeyInMemory: () => localVaultKey() !== null,
  activeEnvelope,
  activeKeyInMemory: () => spaceKey(activeSpaceId()) !== null,
  bootstrap,
};

export function App() {
  const [state, setState] = useState<StartupStatus>({ status: 'loading' });
  const [round, setRound] = useState(0);
  // Read once: a crash stored during this run is for the next start.
  const [crash, setCrash] = useState(readLastCrash);
  // An answer to an earlier request is dropped, as here when the effect is undone.
  useEffect(() => {
    let wanted = true;
    void decideStartup(STEPS).then((next) => {
      if (wanted) setState(next);
    });
    return () => {
      wanted = false;
    };
  }, [round]);
  const rerun = useCallback(() => {
    setState({ status: 'loading' });
    setRound((value) => value + 1);
  }, []);
  const [pinLocked, unlockPin] = useIdleLock(state.status === 'ready');

  const continueAfterCrash = useCallback(() => {
    clearLastCrash();
    setCrash(null);
  }, []);

  switch (chooseScreen(state, crash !== null, pinLocked)) {
    case 'error':
      return state.status === 'error' ? <StartupErrorScreen kind={state.kind} message={state.message} /> : null;
    case 'loading':
      return <LoadingScreen />;
    case 'local-setup':
      return <FirstRunScreen onDone={rerun} />;
    case 'vault-locked':
      return <VaultUnlockScreen onDone={rerun} />;
    case 'locked':
      return <SpaceUnlockScreen onDone={rerun} />;
    case 'crash-report':
      return <CrashReportScreen report={crash ?? ''} onContinue={continueAfterCrash} />;
    case 'pin-lock':
    case 'workspace':
      // The workspace stays mounted under the lock: it covers the view, the data stay loaded.
      return (
        <>
          <div className="workspace-holder" inert={pinLocked} aria-hidden={pinLocked || undefined}>
            <AppShell />
          </div>
          {pinLocked && <PinLockScreen onUnlock={unlockPin} />}
        </>
      );
  }
}
