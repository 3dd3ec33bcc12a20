// The PIN lock: over the workspace, not instead of it. The data stays loaded and decrypted; only the
// view is covered. Four digits are checked as soon as they are typed.
import { useRef, useState } from 'react';
import { appPinMatches } from '../../crypto/appLock';
import { tr, useLanguage } from '../../i18n';
import { pinDigits } from './secretChecks';

export function PinLockScreen({ onUnlock }: { onUnlock(): void }) {
  useLanguage();
  const [pin, setPin] = useState('');
  const [error, setError] = useState<string | null>(null);
  const checking = useRef(false);
  const check = async (value: string) => {
    if (checking.current || value.length === 0) return;
    checking.current = true;
    try {
      if (await appPinMatches(value)) onUnlock();
      else {
        setPin('');
        setError(tr('incorrect-pin'));
      }
    } finally {
      checking.current = false;
    }
  };
  return (
    <div className="screen pin-lock" data-testid="pin-lock" role="dialog" aria-modal="true" aria-label={tr('app-is-locked')}>
      <h1>Zeku</h1>
      <p>{tr('app-is-locked')}</p>
      <input
        type="password"
        inputMode="numeric"
        autoComplete="off"
        placeholder={tr('pin-2')}
        aria-label={tr('pin-2')}
        value={pin}
        autoFocus
        onChange={(event) => {
          const digits = pinDigits(event.target.value);
          setPin(digits);
          setError(null);
          if (digits.length === 4) void check(digits);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') void check(pin);
        }}
      />
      {error && <p className="screen-message error" role="alert">{error}</p>}
    </div>
  );
}
