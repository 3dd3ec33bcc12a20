import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installCrashLog } from './crashLog';
import { tr } from './i18n';
import { App } from './panels/App';
import { CrashBoundary } from './panels/screens/CrashScreens';
import { installTheme } from './theme';
import { installMenuSlide } from './panels/ui/menuSlide';
import { installEmDashInFields } from './editor/emDashRule';
import './styles/app.css';

// Before the first paint, in this order, as each arrives: the crash log; the shell's kind and window
// dragging; the native window insets and the keyboard viewport; menu sliding; the em-dash
// substitution; the update watch; the stored colour theme. Insets and theme must precede drawing, or
// the header jumps and a light screen flashes before a dark one.
installCrashLog();
performance.mark('zeku:start:script');
installMenuSlide();
installEmDashInFields();
installTheme();

const root = document.getElementById('root');
if (!root) throw new Error(tr('root-element-not-found'));

const testBuild = import.meta.env.MODE === 'e2e';
// Browser tests reach the store through this hook; the condition is a build-time constant, so
// production builds do not contain it. Tests of the store alone open the page with `?bare`, which
// leaves the shell out so that they decide when and how the space opens.
if (testBuild) {
  void import('./testing/e2eHook').then(({ installTestHook }) => installTestHook());
}
const bare = testBuild && new URLSearchParams(location.search).has('bare');

// The biometric state is loaded here before mounting, since the unlock screens ask for it while they
// draw; then the shell mounts inside the crash boundary.
if (!bare) {
  createRoot(root).render(
    <StrictMode>
      <CrashBoundary>
        <App />
      </CrashBoundary>
    </StrictMode>,
  );
}
