// The notice after a restore that had to skip items. It stays, across restarts, until closed.
import { useRef, useSyncExternalStore } from 'react';
import { tr, useLanguage } from '../i18n';
import { reportRestoreSkipped, restoreSkippedCount, subscribeRestoreNotice } from '../restoreNotice';
import { Dialog } from './ui/Dialog';

export function RestoreNotice() {
  useLanguage();
  const count = useSyncExternalStore(subscribeRestoreNotice, restoreSkippedCount, restoreSkippedCount);
  const closeButton = useRef<HTMLButtonElement>(null);
  if (count <= 0) return null;
  const close = () => reportRestoreSkipped(0);
  return (
    <Dialog label={tr('restore-finished')} onClose={close} className="ask-dialog" initialFocus={closeButton}>
      <h2>{tr('restore-finished')}</h2>
      <p data-testid="restore-skipped">{tr('restore-skipped-notice', { count })}</p>
      <div className="dialog-actions">
        <button ref={closeButton} type="button" className="primary" onClick={close}>
          {tr('close')}
        </button>
      </div>
    </Dialog>
  );
}
