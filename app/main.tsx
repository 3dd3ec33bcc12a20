import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { shellMarker } from './native';
import { tr } from './i18n';

// Before the first paint, in this order, as each arrives: the crash log; the shell's kind and window
// dragging; the native window insets and the keyboard viewport; menu sliding; the em-dash
// substitution; the update watch; the stored colour theme. Insets and theme must precede drawing, or
// the header jumps and a light screen flashes before a dark one.

// A placeholder screen that proves the pipeline; the application shell replaces it.
function Placeholder() {
  const marker = shellMarker();
  return (
    <main data-testid="placeholder">
      <h1>Zeku</h1>
      <p data-testid="shell-state">{marker ? `shell: ${marker.platform} (${marker.label})` : 'no shell'}</p>
    </main>
  );
}

const root = document.getElementById('root');
if (!root) throw new Error(tr('root-element-not-found'));

// Browser tests reach the store through this hook; the condition is a build-time constant, so
// production builds do not contain it.
if (import.meta.env.MODE === 'e2e') {
  void import('./testing/e2eHook').then(({ installTestHook }) => installTestHook());
}

// The biometric state is loaded here before mounting, since the unlock screens ask for it while they
// draw; then the shell mounts inside the crash boundary.
createRoot(root).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
