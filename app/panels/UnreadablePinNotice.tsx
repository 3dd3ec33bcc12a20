// Said once when the stored app PIN could not be read: the screen lock is then off rather than
// closed for good, and the person learns it here instead of finding out when they rely on it.
import { useEffect, useState } from 'react';
import { discardUnreadablePin } from '../crypto/appLock';
import { tr, useLanguage } from '../i18n';
import { NoticeDialog } from './ui/NoticeDialog';

export function UnreadablePinNotice() {
  useLanguage();
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (discardUnreadablePin()) setShown(true);
  }, []);
  if (!shown) return null;
  return <NoticeDialog title={tr('app-pin')} text={tr('app-pin-unreadable-lock-off')} testId="unreadable-pin-notice" onClose={() => setShown(false)} />;
}
