// Said once when the stored app PIN could not be read: the screen lock is then off rather than
// closed for good, and the person learns it here instead of finding out when they rely on it.
import { useEffect, useRef, useState } from 'react';
import { discardUnreadablePin } from '../crypto/appLock';
import { tr, useLanguage } from '../i18n';
import { Dialog } from './ui/Dialog';

export function UnreadablePinNotice() {
  useLanguage();
  const [shown, setShown] = useState(false);
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (discardUnreadablePin()) setShown(true);
  }, []);
  if (!shown) return null;
  const close = () => setShown(false);
  return (
    <Dialog label={tr('app-pin')} onClose={close} className="ask-dialog" initialFocus={closeButton}>
      <h2>{tr('app-pin')}</h2>
      <p data-testid="unreadable-pin-notice">{tr('app-pin-unreadable-lock-off')}</p>
      <div className="dialog-actions">
        <button ref={closeButton} type="button" className="primary" onClick={close}>
          {tr('close')}
        </button>
      </div>
    </Dialog>
  );
}
