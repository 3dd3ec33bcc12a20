// The backup reminder bar: checks at mount, whenever the window comes back into view and after every
// change of the backup settings; a copy written quietly shows "Copy updated" for a moment, a copy due
// shows why and what to do about it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { checkDueBackup, markBackupSavedManually, retryFolderBackup, snoozeBackup, subscribeBackup } from '../autoBackup';
import { COPY_UPDATED_SHOWN_MS, type BackupCheck } from '../backupSchedule';
import { downloadPortableBackup } from '../dataTransfer';
import { tr, useLanguage } from '../i18n';

function dueText(check: BackupCheck & { state: 'due' }): string {
  if (check.reason === 'permission') return tr('zeku-lost-access-to-the-backup-folder');
  if (check.reason === 'error') return tr('could-not-save-the-copy-value', { message: check.message || tr('write-error') });
  return tr('time-to-save-a-backup-copy');
}

export function BackupReminder() {
  useLanguage();
  const [check, setCheck] = useState<BackupCheck>({ state: 'idle' });
  const [busy, setBusy] = useState(false);
  // The check writes the settings itself; those writes must not start another check.
  const checking = useRef(false);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const show = useCallback((next: BackupCheck) => {
    if (hideTimer.current !== null) clearTimeout(hideTimer.current);
    hideTimer.current = null;
    setCheck(next);
    if (next.state === 'saved') hideTimer.current = setTimeout(() => setCheck({ state: 'idle' }), COPY_UPDATED_SHOWN_MS);
  }, []);

  const runCheck = useCallback(async () => {
    if (checking.current) return;
    checking.current = true;
    try {
      show(await checkDueBackup());
    } catch {
      show({ state: 'idle' });
    } finally {
      checking.current = false;
    }
  }, [show]);

  useEffect(() => {
    void runCheck();
    const onVisible = () => {
      if (document.visibilityState === 'visible') void runCheck();
    };
    document.addEventListener('visibilitychange', onVisible);
    const unsubscribe = subscribeBackup(() => void runCheck());
    return () => {
      document.removeEventListener('visibilitychange', onVisible);
      unsubscribe();
      if (hideTimer.current !== null) clearTimeout(hideTimer.current);
    };
  }, [runCheck]);

  if (check.state === 'idle') return null;
  if (check.state === 'saved') {
    return (
      <div className="backup-reminder quiet" role="status" data-testid="backup-reminder">
        {tr('copy-updated')}
      </div>
    );
  }

  const primary = async () => {
    if (busy) return;
    setBusy(true);
    checking.current = true;
    try {
      if (check.reason === 'permission') await retryFolderBackup();
      else {
        await downloadPortableBackup();
        await markBackupSavedManually();
      }
    } catch {
      // What failed shows in the check below.
    } finally {
      checking.current = false;
      setBusy(false);
    }
    await runCheck();
  };

  const later = async () => {
    checking.current = true;
    try {
      await snoozeBackup();
    } finally {
      checking.current = false;
    }
    show({ state: 'idle' });
  };

  return (
    <div className="backup-reminder" role="alert" data-testid="backup-reminder">
      <span>{dueText(check)}</span>
      <button type="button" className="primary" disabled={busy} onClick={() => void primary()} data-testid="backup-reminder-primary">
        {tr(check.reason === 'permission' ? 'restore-access' : 'save-copy')}
      </button>
      <button type="button" disabled={busy} onClick={() => void later()} data-testid="backup-reminder-later">
        {tr('later')}
      </button>
    </div>
  );
}
