// The notice after a restore that had to skip items. It stays, across restarts, until closed.
import { useSyncExternalStore } from 'react';
import { tr, useLanguage } from '../i18n';
import { reportRestoreSkipped, restoreSkippedCount, subscribeRestoreNotice } from '../restoreNotice';
import { NoticeDialog } from './ui/NoticeDialog';

export function RestoreNotice() {
  useLanguage();
  const count = useSyncExternalStore(subscribeRestoreNotice, restoreSkippedCount, restoreSkippedCount);
  if (count <= 0) return null;
  return <NoticeDialog title={tr('restore-finished')} text={tr('restore-skipped-notice', { count })} testId="restore-skipped" onClose={() => reportRestoreSkipped(0)} />;
}
