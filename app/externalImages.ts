// Whether images on foreign servers load at once. Device-local on purpose: it is about what a
// person is willing to reveal from this screen, so it is never synchronised.
export type ExternalImagesMode = 'load' | 'ask';

const KEY = 'zeku:externalImages';
const listeners = new Set<(mode: ExternalImagesMode) => void>();

export function readExternalImagesMode(): ExternalImagesMode {
  try {
    return typeof localStorage !== 'undefined' && localStorage.getItem(KEY) === 'load' ? 'load' : 'ask';
  } catch {
    return 'ask';
  }
}

export function writeExternalImagesMode(mode: ExternalImagesMode): void {
  try {
    localStorage.setItem(KEY, mode);
  } catch {
    // A failed write is ignored; the choice still applies to this run's listeners.
  }
  for (const listener of [...listeners]) listener(mode);
}

export function subscribeExternalImagesMode(listener: (mode: ExternalImagesMode) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
