// A door for browser tests into a failure while the interface draws: present only in test builds.
import { useEffect, useState } from 'react';

export function RenderFault() {
  const [fault, setFault] = useState<string | null>(null);
  useEffect(() => {
    (window as unknown as { __zekuRenderFault?: (message: string) => void }).__zekuRenderFault = setFault;
  }, []);
  if (fault !== null) throw new Error(fault);
  return null;
}
