import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { shellMarker } from './native';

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
if (!root) throw new Error('#root not found');
createRoot(root).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
