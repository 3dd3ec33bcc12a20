// The editor mode of this installation: live preview unless exactly "source" is stored.
import { readDevicePreference, writeDevicePreference } from '../devicePreference';

export type EditorMode = 'live' | 'source';

const KEY = 'zeku:editorMode';
const listeners = new Set<(mode: EditorMode) => void>();

export function readEditorMode(): EditorMode {
  return readDevicePreference(KEY) === 'source' ? 'source' : 'live';
}

export function writeEditorMode(mode: EditorMode): void {
  writeDevicePreference(KEY, mode);
  for (const listener of listeners) listener(mode);
}

export function subscribeEditorMode(listener: (mode: EditorMode) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
