// The app PIN block. The PIN closes the screen after inactivity and encrypts nothing, which the
// block says in so many words. Removing it asks for it: otherwise the lock would be removed by
// exactly the person it stands against.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { appLockVersion, appPinMatches, appPinSet, clearAppPin, IDLE_CHOICES, idleTimeout, setAppPin, setIdleTimeout, subscribeAppLock } from '../../crypto/appLock';
import { tr } from '../../i18n';
import { pinDigits } from '../screens/secretChecks';

function PinInput({ value, onChange, onEnter, placeholder, autoFocus }: { value: string; onChange(value: string): void; onEnter(): void; placeholder?: string; autoFocus?: boolean }) {
  return (
    <input
      autoFocus={autoFocus}
      type="password"
      inputMode="numeric"
      autoComplete="off"
      aria-label={tr('pin-2')}
      placeholder={placeholder ?? tr('pin-2')}
      value={value}
      onChange={(event) => onChange(pinDigits(event.target.value))}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && value.length === 4) onEnter();
      }}
    />
  );
}

export function AppPinBlock() {
  useSyncExternalStore(subscribeAppLock, appLockVersion);
  const [pin, setPin] = useState('');
  const [removing, setRemoving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const pinSet = appPinSet();
  const timeout = idleTimeout();
  const removeButton = useRef<HTMLButtonElement>(null);
  const returnFocus = useRef(false);
  // Cancelling gives the focus back to "Remove PIN", which is drawn again only after the change.
  useEffect(() => {
    if (removing || !returnFocus.current) return;
    returnFocus.current = false;
    removeButton.current?.focus();
  }, [removing]);
  const cancelRemoving = () => {
    returnFocus.current = true;
    setRemoving(false);
    setPin('');
  };

  const enable = async () => {
    if (await setAppPin(pin)) {
      setPin('');
      setMessage(tr('pin-set'));
    }
  };
  const remove = async () => {
    if (!(await appPinMatches(pin))) {
      setPin('');
      return setMessage(tr('wrong-pin'));
    }
    clearAppPin();
    setPin('');
    setRemoving(false);
    setMessage(tr('pin-removed'));
  };

  return (
    <section className="settings-block" data-testid="app-pin-block">
      <h4>{tr('app-pin')}</h4>
      <p className="hint">{tr('locks-the-screen-after-inactivity-the-space-password-not-the-pin-encrypts-data')}</p>
      {pinSet ? (
        <>
          <div role="radiogroup" aria-label={tr('lock-after')} className="choice-row">
            <span className="choice-label">{tr('lock-after')}</span>
            {IDLE_CHOICES.map((ms) => (
              <button key={ms} type="button" role="radio" aria-checked={timeout === ms} className="choice" onClick={() => setIdleTimeout(ms)}>
                {tr('value-min', { minutes: ms / 60_000 })}
              </button>
            ))}
          </div>
          {removing ? (
            <div className="settings-form">
              {/* The button that asked for it is gone: the field it asked for takes the focus. */}
              <PinInput value={pin} onChange={setPin} onEnter={() => void remove()} autoFocus />
              <div className="dialog-actions">
                <button type="button" onClick={cancelRemoving}>
                  {tr('cancel')}
                </button>
                <button type="button" className="primary" disabled={pin.length !== 4} onClick={() => void remove()}>
                  {tr('remove')}
                </button>
              </div>
            </div>
          ) : (
            <button ref={removeButton} type="button" onClick={() => (setRemoving(true), setMessage(null))}>
              {tr('remove-pin')}
            </button>
          )}
        </>
      ) : (
        <div className="settings-form inline">
          <PinInput value={pin} onChange={setPin} onEnter={() => void enable()} placeholder={tr('four-digits')} />
          <button type="button" className="primary" disabled={pin.length !== 4} onClick={() => void enable()}>
            {tr('enable')}
          </button>
        </div>
      )}
      {message && (
        <p className="settings-message" role="status">
          {message}
        </p>
      )}
    </section>
  );
}
