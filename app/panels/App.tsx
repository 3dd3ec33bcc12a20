// The top of the interface: runs the start-up decision and shows the screen it chooses.
import { useCallback, useEffect, useState } from 'react';
import { bootstrap } from '../bootstrap';
import { clearLastCrash, readLastCrash } from '../crashLog';
import { initialiseFirstSpace, needsFirstSpaceSetup } from '../spaces';
import { AppShell } from './AppShell';
import { CrashReportScreen } from './screens/CrashScreens';
import { LoadingScreen, StartupErrorScreen } from './screens/StartupErrorScreen';
import { chooseScreen, decideStartup, type StartupStatus } from './startup';

const STEPS = {
  needsFirstSpaceSetup,
  initialiseFirstSpace: () => {
    initialiseFirstSpace('');
  },
  bootstrap,
};

export function App() {
  const [state, setState] = useState<StartupStatus>({ status: 'loading' });
  // Read once: a crash stored during this run is for the next start.
  const [crash, setCrash] = useState(readLastCrash);
  // The first-run and unlock screens will ask for a new decision when they finish; an answer to an
  // earlier request is then dropped, as here when the effect is undone.
  useEffect(() => {
    let wanted = true;
    void decideStartup(STEPS).then((next) => {
      if (wanted) setState(next);
    });
    return () => {
      wanted = false;
    };
  }, []);

  const continueAfterCrash = useCallback(() => {
    clearLastCrash();
    setCrash(null);
  }, []);

  switch (chooseScreen(state, crash !== null)) {
    case 'error':
      return state.status === 'error' ? <StartupErrorScreen kind={state.kind} message={state.message} /> : null;
    case 'loading':
      return <LoadingScreen />;
    case 'crash-report':
      return <CrashReportScreen report={crash ?? ''} onContinue={continueAfterCrash} />;
    case 'workspace':
      return <AppShell />;
  }
}
