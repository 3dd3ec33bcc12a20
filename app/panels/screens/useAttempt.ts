// One slow step of a form at a time (a key derivation takes about a second): the busy flag that
// disables the button and shows its busy label, and the message the step answered with.
import { useState } from 'react';

export function useAttempt() {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  /** Runs the step unless one is running; its answer is a message to show, or null. */
  const run = async (work: () => Promise<string | null>) => {
    if (busy) return;
    setBusy(true);
    setMessage(null);
    try {
      setMessage(await work());
    } finally {
      setBusy(false);
    }
  };
  return { busy, message, setMessage, run };
}
