// The busy state and the one status line shared by the Data section's actions: while one runs the
// buttons are disabled and a second press starts nothing; its outcome, or its error, is shown in
// the status line. A cancelled choice shows nothing.
import { useCallback, useRef, useState } from 'react';
import { tr, type TranslationKey } from '../../i18n';

export interface DataAction {
  busy: boolean;
  /** The outcome of the last action, or its error. */
  status: { text: string; error: boolean } | null;
  /**
   * Runs the action unless one is running. `progress` is shown meanwhile; the action returns the
   * outcome to show, or null when the person cancelled.
   */
  run(action: () => Promise<string | null>, progress?: string): void;
}

function failureText(error: unknown, fallback: TranslationKey): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : tr(fallback);
}

/** `fallback` is the text shown for a failure that brings no message of its own. */
export function useDataAction(fallback: TranslationKey = 'could-not-complete-the-operation'): DataAction {
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<DataAction['status']>(null);
  // Decided synchronously: two presses in one frame must not both start.
  const running = useRef(false);
  const run = useCallback((action: () => Promise<string | null>, progress?: string) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setStatus(progress ? { text: progress, error: false } : null);
    action().then(
      (outcome) => setStatus(outcome === null ? null : { text: outcome, error: false }),
      (error: unknown) => setStatus({ text: failureText(error, fallback), error: true }),
    ).finally(() => {
      running.current = false;
      setBusy(false);
    });
  }, [fallback]);
  return { busy, status, run };
}
