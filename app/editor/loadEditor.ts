// Loads the editor's module once; a failed load (a file missing after an update) is tried again
// at the next call instead of failing for the rest of the run.
type EditorModule = typeof import('./editorEntry');

let loading: Promise<EditorModule> | null = null;

export function loadEditor(): Promise<EditorModule> {
  loading ??= import('./editorEntry').catch((error: unknown) => {
    loading = null;
    throw error;
  });
  return loading;
}
